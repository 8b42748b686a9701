import { waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { appConfig } from "../config";
import { useAuthStore } from "../stores/auth";
import { deferred, installFakeBridge, type FakeBridge } from "../test/fakeBridge";
import {
  authLogin,
  authLogin2fa,
  authLogout,
  cmsApi,
  cmsRequest,
  hasSessionToken,
  isSessionEndingError,
  normalizeLoginResult,
} from "./cms";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
  bridge.handle("cms_fetch", () => ({ ok: true, username: "ayla" }));
});

const signedIn = () => useAuthStore.getState().setAuthed({ username: "ayla", displayName: "Ayla" });

describe("cmsRequest", () => {
  it("calls cms_fetch with the site origin, method, path and a null body", async () => {
    await cmsRequest("GET", "/launcher_api/news");
    expect(bridge.calls).toEqual([
      {
        command: "cms_fetch",
        args: { cmsBase: appConfig.cmsBase, method: "GET", path: "/launcher_api/news", body: null },
      },
    ]);
  });

  it.each([
    ['CMS returned 401: {"error":"unauthorized"}', true],
    ["CMS returned 401: ", true],
    ["cms returned 401: nope", false],
    ["CMS returned 403: Unauthorized", true],
    ["UNAUTHORIZED", true],
    ["token UnAuthorized here", true],
    ["couldn't reach CMS: connection refused", false],
    ["CMS returned 500: boom", false],
  ])("failure %j ends the session: %s", async (text, ends) => {
    signedIn();
    bridge.handle("cms_fetch", () => Promise.reject(text));
    const caught = await cmsRequest("GET", "/launcher_api/me").catch((e) => e);
    expect(caught).toBe(text);
    expect(isSessionEndingError(text)).toBe(ends);
    expect(useAuthStore.getState().username).toBe(ends ? null : "ayla");
  });

  it("a 401 answering a request of an earlier session leaves the next account signed in", async () => {
    signedIn();
    const late = deferred<never>();
    bridge.handle("cms_fetch", () => late.promise);
    const request = cmsRequest("GET", "/launcher_api/account/points").catch((e) => e);
    useAuthStore.getState().clear();
    useAuthStore.getState().setAuthed({ username: "bram" });
    late.reject("CMS returned 401: {}");
    expect(await request).toBe("CMS returned 401: {}");
    expect(useAuthStore.getState().username).toBe("bram");
    expect(bridge.callNames()).not.toContain("auth_logout");
  });

  it("a refused session is signed out natively before the account is cleared, once for all its refused requests", async () => {
    signedIn();
    const signingOut = deferred<null>();
    bridge.handle("auth_logout", () => signingOut.promise);
    bridge.handle("cms_fetch", (args) =>
      Promise.reject(
        args.path.endsWith("points") ? "CMS returned 401: {}" : "CMS returned 403: This action is unauthorized.",
      ),
    );
    const points = cmsRequest("GET", "/launcher_api/account/points").catch((e) => e);
    const news = cmsRequest("GET", "/launcher_api/news").catch((e) => e);
    await waitFor(() => expect(bridge.callNames()).toContain("auth_logout"));
    expect(useAuthStore.getState().username).toBe("ayla");
    signingOut.resolve(null);
    expect(await points).toBe("CMS returned 401: {}");
    expect(await news).toBe("CMS returned 403: This action is unauthorized.");
    expect(useAuthStore.getState().username).toBeNull();
    expect(bridge.callNames()).toEqual(["cms_fetch", "cms_fetch", "auth_logout"]);
    expect(bridge.callsOf("auth_logout")[0].args).toEqual({ cmsBase: appConfig.cmsBase });
  });
});

describe("cmsApi", () => {
  const gets: Array<[string, () => Promise<unknown>, string]> = [
    ["news", () => cmsApi.news(), "/launcher_api/news"],
    ["serverStatus", () => cmsApi.serverStatus(), "/launcher_api/server-status"],
    ["expansions", () => cmsApi.expansions(), "/launcher_api/expansions"],
    ["changelog", () => cmsApi.changelog(), "/launcher_api/changelog"],
    ["voteSites", () => cmsApi.voteSites(), "/launcher_api/vote-sites"],
    ["shop", () => cmsApi.shop(), "/launcher_api/shop"],
    ["me", () => cmsApi.me(), "/launcher_api/me"],
    ["sessions", () => cmsApi.sessions(), "/launcher_api/account/sessions"],
    ["characters", () => cmsApi.characters(), "/launcher_api/account/characters"],
    ["armory", () => cmsApi.armory("Ayla Storm"), "/launcher_api/armory/Ayla%20Storm"],
    ["armory non-ASCII", () => cmsApi.armory("Jäger"), "/launcher_api/armory/J%C3%A4ger"],
    ["itemById", () => cmsApi.itemById(19019), "/launcher_api/items/19019"],
    ["itemTooltip", () => cmsApi.itemTooltip(5), "/launcher_api/items/tooltip?id=5"],
    ["wishlist", () => cmsApi.wishlist(), "/launcher_api/account/wishlist"],
    ["searchItems", () => cmsApi.searchItems("salt & pepper"), "/launcher_api/items/search?q=salt%20%26%20pepper"],
    ["itemSources", () => cmsApi.itemSources(7), "/launcher_api/items/7/sources"],
    ["mplusLeaderboard", () => cmsApi.mplusLeaderboard(), "/launcher_api/mythic/leaderboard"],
    ["mplusSeason", () => cmsApi.mplusSeason(), "/launcher_api/mythic/season"],
    ["mplusDungeons", () => cmsApi.mplusDungeons(), "/launcher_api/mythic/dungeons"],
    ["accountPoints", () => cmsApi.accountPoints(), "/launcher_api/account/points"],
    ["raids", () => cmsApi.raids(), "/launcher_api/raids/progression"],
    ["pulse", () => cmsApi.pulse(), "/launcher_api/pulse"],
    ["arena", () => cmsApi.arena("3v3"), "/launcher_api/arena/3v3/leaderboard"],
    ["topGuilds", () => cmsApi.topGuilds(), "/launcher_api/top-guilds"],
    ["adminMe", () => cmsApi.adminMe(), "/launcher_api/admin/me"],
    ["adminSettings", () => cmsApi.adminSettings(), "/launcher_api/admin/settings"],
  ];

  it.each(gets)("%s is GET %s", async (_n, call, path) => {
    await call();
    expect(bridge.calls[0].args).toEqual({ cmsBase: appConfig.cmsBase, method: "GET", path, body: null });
  });

  const posts: Array<[string, () => Promise<unknown>, string, unknown]> = [
    ["revokeAll", () => cmsApi.revokeAll(), "/launcher_api/account/sessions/revoke-all", null],
    ["addToWishlist", () => cmsApi.addToWishlist(42), "/launcher_api/account/wishlist", { itemId: 42 }],
    [
      "removeFromWishlist",
      () => cmsApi.removeFromWishlist(42),
      "/launcher_api/account/wishlist/remove",
      { itemId: 42 },
    ],
    ["vote", () => cmsApi.vote(3), "/launcher_api/vote/3/record", null],
    [
      "buyShopItem",
      () => cmsApi.buyShopItem(9, "Ayla", "vp"),
      "/launcher_api/shop/purchase",
      { itemId: 9, characterName: "Ayla", method: "vp" },
    ],
    [
      "adminSetSetting",
      () => cmsApi.adminSetSetting("motd", "hi"),
      "/launcher_api/admin/settings",
      { key: "motd", value: "hi" },
    ],
  ];

  it.each(posts)("%s is POST %s", async (_n, call, path, body) => {
    await call();
    expect(bridge.calls[0].args).toEqual({ cmsBase: appConfig.cmsBase, method: "POST", path, body });
  });

  it("answers the add-on list without a request", async () => {
    expect(await cmsApi.addons()).toEqual({ addons: [] });
    expect(bridge.calls).toEqual([]);
  });

  it("builds this week's affixes from the reply", async () => {
    bridge.handle("cms_fetch", () => ({
      active_ids: [1, 7, 99],
      active_names: [null, null],
      start_time: "2026-12-14 00:00:00",
    }));
    const rotation = await cmsApi.affixes();
    expect(rotation.week).toBe("W51");
    expect(rotation.rotation.map((a) => a.name)).toEqual(["Fortified", "Static Link", "#99"]);
    expect(rotation.rotation[2]).toEqual({ id: 99, name: "#99", icon: "", description: "" });
  });

  it.each([
    [
      "known by name",
      { active_ids: [1, 6, null], active_names: ["Fortified", "Bursting", "Void Rift"] },
      [1, "Fortified", 6, "Bursting", 11, "Void Rift"],
    ],
    [
      "unknown, kept with its name",
      { active_ids: [null, 6, 11], active_names: ["Mystery", null, null] },
      [null, "Mystery", 6, "Bursting", 11, "Void Rift"],
    ],
    ["and no name", { active_ids: [1, 6, null] }, [1, "Fortified", 6, "Bursting", null, null]],
  ])("keeps the site's rotation with a null id %s", async (_n, reply, shown) => {
    bridge.handle("cms_fetch", () => reply);
    const rotation = (await cmsApi.affixes()).rotation;
    expect(rotation.flatMap((a) => [a.id, a.name])).toEqual(shown);
  });

  it.each([
    ["two ids", { active_ids: [1, 2] }],
    ["four ids", { active_ids: [1, 2, 3, 4] }],
    ["no ids", {}],
  ])("falls back to the catalogue rotation with %s", async (_n, reply) => {
    bridge.handle("cms_fetch", () => reply);
    const rotation = await cmsApi.affixes();
    expect(rotation.week).toMatch(/^W\d+$/);
    expect(rotation.rotation).toHaveLength(3);
  });

  it("falls back on a failed request after applying the session rule", async () => {
    signedIn();
    bridge.handle("cms_fetch", () => Promise.reject("CMS returned 401: "));
    const rotation = await cmsApi.affixes();
    expect(rotation.rotation).toHaveLength(3);
    expect(useAuthStore.getState().username).toBeNull();
  });

  it("leaves the week empty without a start time", async () => {
    bridge.handle("cms_fetch", () => ({ active_ids: [1, 6, 11] }));
    expect((await cmsApi.affixes()).week).toBe("");
  });
});

describe("session command wrappers", () => {
  it("signs in and normalises both answers", async () => {
    bridge.handle("auth_login", () => ({ kind: "needs2fa", pending_token: "session" }));
    expect(await authLogin("ayla", "pw ", true)).toEqual({ kind: "needs2fa", pendingToken: "session" });
    expect(bridge.calls[0]).toEqual({
      command: "auth_login",
      args: { cmsBase: appConfig.cmsBase, username: "ayla", password: "pw ", remember: true },
    });
    bridge.handle("auth_login_2fa", () => ({ kind: "ok", username: "ayla" }));
    expect(await authLogin2fa("session", "123456", "ayla", false)).toEqual({ kind: "ok", username: "ayla" });
    expect(bridge.calls[1].args).toEqual({
      cmsBase: appConfig.cmsBase,
      pendingToken: "session",
      code: "123456",
      username: "ayla",
      remember: false,
    });
  });

  it("does not apply the session rule to the session commands", async () => {
    signedIn();
    bridge.handle("auth_logout", () => Promise.reject("unauthorized"));
    await expect(authLogout()).rejects.toBe("unauthorized");
    expect(useAuthStore.getState().username).toBe("ayla");
  });

  it("asks for the stored session without arguments", async () => {
    bridge.handle("auth_has_token", () => true);
    expect(await hasSessionToken()).toBe(true);
    expect(bridge.calls[0]).toEqual({ command: "auth_has_token", args: {} });
  });

  it("reads any non-ok kind as a second-factor request", () => {
    expect(normalizeLoginResult({ kind: "other", pending_token: "t" } as never)).toEqual({
      kind: "needs2fa",
      pendingToken: "t",
    });
  });
});
