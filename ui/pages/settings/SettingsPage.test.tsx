import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CacheClearResult, WodHdStatus } from "../../api/types";
import { useAuthStore } from "../../stores/auth";
import { useLauncherSettings } from "../../stores/launcherSettings";
import { useLocaleStore } from "../../stores/locale";
import { usePatcherStore } from "../../stores/patcher";
import { deferred, installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { renderApp, renderPage } from "../../test/render";
import SettingsPage from "./SettingsPage";
import { defaultBackupName, formatDateTime, parseLaunchArgs } from "./settingsText";
import { isOff } from "../../test/controls";

let bridge: FakeBridge;
let sessionsReply: () => unknown;
let revokeReply: () => unknown;

const nodeEnv = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;
const originalTz = nodeEnv.TZ;

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
async function click(name: string) {
  await act(async () => fireEvent.click(button(name)));
}
const statusLine = () => screen.queryByTestId("settings-status")?.textContent ?? null;
const errorLine = () => screen.queryByTestId("settings-error")?.textContent ?? null;

async function renderSettings() {
  renderPage(<SettingsPage />, "/settings");
  await act(async () => {});
}

beforeEach(() => {
  bridge = installFakeBridge();
  sessionsReply = () => ({ sessions: [] });
  revokeReply = () => ({ ok: true });
  bridge.handle("cms_fetch", (args) => {
    if (args.path.endsWith("/account/sessions")) return sessionsReply() as never;
    if (args.path.endsWith("/account/sessions/revoke-all")) return revokeReply() as never;
    return Promise.reject(`unexpected request ${args.path}`);
  });
  bridge.handle("auth_logout", () => null);
  bridge.handle("wod_hd_status", () => "enabled");
  useAuthStore.getState().setAuthed({ username: "arthas", displayName: "Arthas" });
  useLauncherSettings.setState({ installDir: "/games/wow" });
});

afterEach(() => {
  vi.useRealTimers();
  if (originalTz === undefined) delete nodeEnv.TZ;
  else nodeEnv.TZ = originalTz;
});

describe("settings helpers", () => {
  it.each([
    ["  -windowed \t -console  ", ["-windowed", "-console"]],
    ["\t\t", []],
    ["", []],
    ["-console", ["-console"]],
    ["a\n\nb", ["a", "b"]],
  ])("parseLaunchArgs(%j)", (text, args) => {
    expect(parseLaunchArgs(text)).toEqual(args);
  });

  it.each([
    ["Pacific/Kiritimati", "2026-03-05T12:00:00Z", "brisvale-wtf-2026-03-05.zip"],
    ["Pacific/Kiritimati", "2026-03-05T23:59:59Z", "brisvale-wtf-2026-03-05.zip"],
    ["America/Los_Angeles", "2026-03-06T00:00:00Z", "brisvale-wtf-2026-03-06.zip"],
    ["America/Los_Angeles", "2026-03-05T23:59:59Z", "brisvale-wtf-2026-03-05.zip"],
  ])("default backup name in %s at %s", (tz, instant, name) => {
    nodeEnv.TZ = tz;
    const now = new Date(instant);
    // The local calendar day really differs here, so the test shows the UTC day is used.
    expect(now.getDate() !== now.getUTCDate() || now.getHours() !== now.getUTCHours()).toBe(true);
    expect(defaultBackupName(now)).toBe(name);
  });

  it.each([
    ["2026-12-16T10:00:00Z", false],
    ["not a date", true],
    ["", true],
    [null, true],
    [undefined, true],
  ])("formatDateTime(%j) shows a dash only for what cannot be read", (text, dash) => {
    const shown = formatDateTime(text);
    expect(shown === "—").toBe(dash);
    expect(shown).not.toContain("Invalid");
  });
});

describe("SettingsPage", () => {
  it("draws every section in order with the account name", async () => {
    await renderSettings();
    const ids = [
      ...screen
        .getByTestId("settings-page")
        .querySelectorAll("[data-testid$='-section'], [data-testid='account-block']"),
    ].map((el) => el.getAttribute("data-testid"));
    expect(ids).toEqual([
      "account-block",
      "language-section",
      "client-locale-section",
      "hd-section",
      "install-folder-section",
      "cache-policy-section",
      "launch-options-section",
      "sessions-section",
      "wtf-section",
    ]);
    expect(screen.getByTestId("account-name").textContent).toBe("Arthas");
    expect(screen.getAllByRole("radio").map((r) => (r as HTMLInputElement).value)).toEqual([
      "on-launch",
      "weekly",
      "manual-only",
      "off",
    ]);
  });

  it("shows a dash as the name without an account and no HD section without a folder", async () => {
    useAuthStore.getState().clear();
    useLauncherSettings.setState({ installDir: "" });
    await renderSettings();
    expect(screen.getByTestId("account-name").textContent).toBe("—");
    expect(screen.queryByTestId("hd-section")).toBeNull();
    expect(bridge.callsOf("wod_hd_status")).toHaveLength(0);
  });

  describe("clear cache now", () => {
    const cases: Array<
      [string, string, (() => CacheClearResult | Promise<never>) | null, string | null, string | null]
    > = [
      ["no folder", "", null, null, "Pick an install folder first."],
      [
        "nothing there",
        "/games/wow",
        () => ({ bytesFreed: 0, filesRemoved: 0, dirsCleared: [] }),
        "Cleared 0 file(s), nothing (0 B).",
        null,
      ],
      [
        "only Cache",
        "/games/wow",
        () => ({ bytesFreed: 512, filesRemoved: 3, dirsCleared: ["Cache"] }),
        "Cleared 3 file(s), Cache (512 B).",
        null,
      ],
      [
        "both folders",
        "/games/wow",
        () => ({ bytesFreed: 3 * 1024 * 1024, filesRemoved: 42, dirsCleared: ["Cache", "WDB"] }),
        "Cleared 42 file(s), Cache + WDB (3.0 MB).",
        null,
      ],
      [
        "failure",
        "/games/wow",
        () => Promise.reject("i/o error while clearing cache: Permission denied (os error 13)"),
        null,
        "i/o error while clearing cache: Permission denied (os error 13)",
      ],
    ];
    // What the page brought into view, and how.
    let shown: [Element, ScrollIntoViewOptions | boolean | undefined][];
    beforeEach(() => {
      shown = [];
      Element.prototype.scrollIntoView = function (this: Element, how?: ScrollIntoViewOptions | boolean) {
        shown.push([this, how]);
      };
    });
    afterEach(() => {
      delete (Element.prototype as Partial<Element>).scrollIntoView;
    });

    it.each(cases)("%s", async (_name, installDir, answer, status, error) => {
      useLauncherSettings.setState({ installDir });
      if (answer) bridge.handle("cache_clear", answer as never);
      await renderSettings();
      await click("Clear cache now");
      await waitFor(() => expect(statusLine() ?? errorLine()).not.toBeNull());
      expect(statusLine()).toBe(status);
      expect(errorLine()).toBe(error);
      // The message at the foot of the page is brought into view as it appears.
      const line = screen.getByTestId(status === null ? "settings-error" : "settings-status");
      expect(shown).toContainEqual([line, { block: "nearest" }]);
      if (answer) expect(bridge.callsOf("cache_clear")[0].args).toEqual({ installDir: "/games/wow" });
      else expect(bridge.callsOf("cache_clear")).toHaveLength(0);
      expect(useLauncherSettings.getState().lastCacheClearMs).toBe(0);
    });
  });

  it("stores the picked install folder as picked; a cancelled picker changes nothing", async () => {
    useLauncherSettings.setState({ installDir: "" });
    bridge.answerDialogs(null, "/mnt/games/Wow Cata");
    await renderSettings();
    await click("Pick folder");
    expect(useLauncherSettings.getState().installDir).toBe("");
    await click("Pick folder");
    expect(useLauncherSettings.getState().installDir).toBe("/mnt/games/Wow Cata");
    expect(bridge.dialogCalls[0]).toEqual({
      kind: "open",
      options: { directory: true, multiple: false, title: "Select install folder" },
    });
  });

  it.each([
    [
      "en",
      "Off",
      "Play never clears the cache; the button below still clears it by hand.",
      "Clear cache now",
      "Cleared 3 file(s), Cache (512 B).",
    ],
    [
      "de",
      "Aus",
      "„Spielen“ leert den Cache nie; die Schaltfläche unten leert ihn weiterhin von Hand.",
      "Cache jetzt leeren",
      "3 Datei(en) gelöscht, Cache (512 B).",
    ],
  ] as const)(
    "in %s the Off policy says what it does: Play leaves the cache, the button still clears",
    async (locale, label, description, button, status) => {
      useLocaleStore.setState({ locale, hasChosen: true });
      useLauncherSettings.setState({ cachePolicy: "off" });
      bridge.handle("cache_clear", () => ({ bytesFreed: 512, filesRemoved: 3, dirsCleared: ["Cache"] }));
      await renderSettings();
      const card = screen.getByRole("radio", { name: new RegExp(`^${label}`) }).closest("label")!;
      expect((card.querySelector("input") as HTMLInputElement).checked).toBe(true);
      expect(card.textContent).toBe(label + description);
      await click(button);
      await waitFor(() => expect(statusLine()).toBe(status));
      expect(bridge.callsOf("cache_clear")).toHaveLength(1);
    },
  );

  it("selecting a cache policy card stores it", async () => {
    await renderSettings();
    await act(async () => fireEvent.click(screen.getByRole("radio", { name: /Manual only/ })));
    expect(useLauncherSettings.getState().cachePolicy).toBe("manual-only");
  });

  describe("launch options", () => {
    it("stores the options when the field loses focus, and shows them joined on the next visit", async () => {
      await renderSettings();
      const field = screen.getByTestId("launch-options") as HTMLInputElement;
      expect(field.placeholder).toBe("-windowed -console");
      fireEvent.change(field, { target: { value: " \t -windowed \t\t -console  " } });
      expect(useLauncherSettings.getState().launchArgs).toEqual([]);
      fireEvent.blur(field);
      expect(useLauncherSettings.getState().launchArgs).toEqual(["-windowed", "-console"]);
    });

    it("an empty field stores the empty list", async () => {
      useLauncherSettings.setState({ launchArgs: ["-console"] });
      await renderSettings();
      const field = screen.getByTestId("launch-options") as HTMLInputElement;
      expect(field.value).toBe("-console");
      fireEvent.change(field, { target: { value: "   " } });
      fireEvent.blur(field);
      expect(useLauncherSettings.getState().launchArgs).toEqual([]);
    });

    it("shows the stored list joined by single blanks", async () => {
      useLauncherSettings.setState({ launchArgs: ["-windowed", "-console"] });
      await renderSettings();
      expect((screen.getByTestId("launch-options") as HTMLInputElement).value).toBe("-windowed -console");
    });
  });

  describe("interface and client language", () => {
    it("a click on either interface language stores it, also the current one", async () => {
      useLocaleStore.setState({ locale: "en", hasChosen: false });
      await renderSettings();
      await act(async () => fireEvent.click(screen.getByTestId("ui-locale-en")));
      expect(useLocaleStore.getState()).toMatchObject({ locale: "en", hasChosen: true });
      await act(async () => fireEvent.click(screen.getByTestId("ui-locale-de")));
      expect(useLocaleStore.getState().locale).toBe("de");
      expect(screen.getByText("Einstellungen")).toBeTruthy();
    });

    it.each([
      ["enGB", "enGB", "enGB", false],
      ["enGB", "deDE", "deDE", true],
      ["deDE", "enGB", "enGB", true],
      ["deDE", "deDE", "deDE", false],
    ])("stored %s, click %s: stores %s, needs patching %s", async (stored, clicked, after, dirty) => {
      useLauncherSettings.setState({ clientLocale: stored });
      await renderSettings();
      await act(async () => fireEvent.click(screen.getByTestId(`client-locale-${clicked}`)));
      expect(useLauncherSettings.getState().clientLocale).toBe(after);
      expect(usePatcherStore.getState().localeDirty).toBe(dirty);
      expect(screen.queryByTestId("client-locale-dirty") !== null).toBe(dirty);
    });

    it("keeps the hint while the install is marked", async () => {
      usePatcherStore.getState().setLocaleDirty(true);
      await renderSettings();
      expect(screen.getByTestId("client-locale-dirty").textContent).toBe(
        "Locale changed. Open Install and run Check to apply.",
      );
    });
  });

  describe("HD models", () => {
    it.each<[WodHdStatus, string, string, boolean, WodHdStatus]>([
      ["enabled", "Disable", "Active", false, "disabled"],
      ["disabled", "Enable", "Off", true, "enabled"],
      ["missing", "Enable", "Not yet installed — run Play to download, then toggle.", true, "missing"],
    ])("status %s: button %s, line %s; pressing asks enabled=%s", async (status, label, line, enabled, answer) => {
      bridge.handle("wod_hd_status", () => status);
      const pending = deferred<WodHdStatus>();
      bridge.handle("wod_hd_set_enabled", () => pending.promise);
      await renderSettings();
      expect(screen.getByTestId("hd-toggle").textContent).toBe(label);
      expect(screen.getByTestId("hd-status").textContent).toBe(line);
      await act(async () => fireEvent.click(screen.getByTestId("hd-toggle")));
      expect(bridge.callsOf("wod_hd_set_enabled")[0].args).toEqual({ installDir: "/games/wow", enabled });
      expect(screen.getByTestId("hd-toggle").textContent).toBe("Applying…");
      expect(isOff(screen.getByTestId("hd-toggle"))).toBe(true);
      await act(async () => pending.resolve(answer));
      expect(screen.getByTestId("hd-toggle").getAttribute("data-status")).toBe(answer);
      expect(isOff(screen.getByTestId("hd-toggle"))).toBe(false);
    });

    it("is disabled with an empty line until the status is known", async () => {
      const pending = deferred<WodHdStatus>();
      bridge.handle("wod_hd_status", () => pending.promise);
      await renderSettings();
      expect(isOff(screen.getByTestId("hd-toggle"))).toBe(true);
      expect(screen.getByTestId("hd-status").textContent).toBe("");
    });

    it("shows a failed switch inside the section and keeps the status", async () => {
      bridge.handle("wod_hd_set_enabled", () => Promise.reject("io: Permission denied (os error 13)"));
      await renderSettings();
      await act(async () => fireEvent.click(screen.getByTestId("hd-toggle")));
      expect(screen.getByTestId("hd-error").textContent).toBe("io: Permission denied (os error 13)");
      expect(screen.getByTestId("hd-toggle").textContent).toBe("Disable");
      expect(errorLine()).toBeNull();
    });

    it("drops a status that arrives after the folder changed", async () => {
      const first = deferred<WodHdStatus>();
      bridge.handle("wod_hd_status", (args) => (args.installDir === "/games/wow" ? first.promise : "disabled"));
      await renderSettings();
      await act(async () => useLauncherSettings.setState({ installDir: "/games/other" }));
      await act(async () => first.resolve("enabled"));
      expect(screen.getByTestId("hd-toggle").getAttribute("data-status")).toBe("disabled");
    });

    it.each([
      ["answer", (d: ReturnType<typeof deferred<WodHdStatus>>) => d.resolve("disabled")],
      ["failure", (d: ReturnType<typeof deferred<WodHdStatus>>) => d.reject("io: Permission denied (os error 13)")],
    ])("a switch %s for a folder no longer chosen is not shown for the new one", async (_n, settle) => {
      bridge.handle("wod_hd_status", (args) => (args.installDir === "/games/wow" ? "enabled" : "missing"));
      const pending = deferred<WodHdStatus>();
      bridge.handle("wod_hd_set_enabled", () => pending.promise);
      await renderSettings();
      await act(async () => fireEvent.click(screen.getByTestId("hd-toggle")));
      await act(async () => useLauncherSettings.getState().setInstallDir("/games/other"));
      await act(async () => settle(pending));
      expect(screen.getByTestId("hd-toggle").getAttribute("data-status")).toBe("missing");
      expect(screen.getByTestId("hd-status").textContent).toBe(
        "Not yet installed — run Play to download, then toggle.",
      );
      expect(screen.queryByTestId("hd-error")).toBeNull();
      expect(isOff(screen.getByTestId("hd-toggle"))).toBe(false);
    });
  });

  describe("sessions", () => {
    it("lists the sessions with their dates; a date that cannot be read shows a dash", async () => {
      sessionsReply = () => ({
        sessions: [
          { id: 1, ip: "203.0.113.7", ua: "brisvale-launcher/0.1.17", createdAt: "2026-12-16T10:00:00Z" },
          { id: 2, ip: "198.51.100.2", ua: "Firefox", createdAt: "yesterday-ish" },
        ],
      });
      await renderSettings();
      const list = screen.getByTestId("session-list");
      expect(list.textContent).toContain("203.0.113.7");
      expect(list.textContent).toContain("brisvale-launcher/0.1.17");
      const dates = screen.getAllByTestId("session-date").map((d) => d.textContent);
      expect(dates[0]).toBe(new Date("2026-12-16T10:00:00Z").toLocaleString());
      expect(dates[1]).toBe("—");
    });

    it("a failed history request shows the empty line and no message", async () => {
      sessionsReply = () => Promise.reject("CMS returned 500: boom");
      await renderSettings();
      expect(screen.getByText("No recent sessions.")).toBeTruthy();
      expect(errorLine()).toBeNull();
    });

    it("revoke-all empties the account and shows the sign-in page; only the gate's failed check signs out natively", async () => {
      let revoked = false;
      bridge.handle("auth_has_token", () => true);
      bridge.handle("cms_fetch", (args) => {
        if (args.path.endsWith("/account/sessions/revoke-all")) {
          revoked = true;
          return { ok: true } as never;
        }
        if (args.path.endsWith("/account/sessions")) return { sessions: [] } as never;
        if (args.path === "/launcher_api/me")
          return (revoked ? Promise.reject("CMS returned 401: ") : { username: "arthas" }) as never;
        if (args.path === "/launcher_api/admin/me") return { isAdmin: false } as never;
        return Promise.reject(`CMS returned 404: ${args.path}`) as never;
      });
      useLauncherSettings.setState({ installDir: "" });
      renderApp("/settings");
      await waitFor(() => expect(screen.getByRole("button", { name: "Sign out everywhere" })).toBeTruthy(), {
        timeout: 5000,
      });
      // The page asks for its session list once it is shown: that request is not part of the revoke.
      await waitFor(() => expect(bridge.fetchedPaths()).toContain("/launcher_api/account/sessions"), { timeout: 5000 });
      await click("Sign out everywhere");
      await waitFor(() => expect(screen.getByTestId("location").textContent).toBe("/login"), { timeout: 5000 });
      await waitFor(() => expect(bridge.callsOf("auth_logout")).toHaveLength(1), { timeout: 5000 });
      const calls = bridge.calls.map((c) => (c.command === "cms_fetch" ? String(c.args.path) : c.command));
      const revokeAt = calls.indexOf("/launcher_api/account/sessions/revoke-all");
      expect(calls.slice(revokeAt)).toEqual([
        "/launcher_api/account/sessions/revoke-all",
        "auth_has_token",
        "/launcher_api/me",
        "auth_logout",
      ]);
      expect(useAuthStore.getState().username).toBeNull();
    });

    it("a failed revoke shows its text and keeps the session", async () => {
      revokeReply = () => Promise.reject("CMS returned 500: database unavailable");
      await renderSettings();
      await click("Sign out everywhere");
      await waitFor(() => expect(errorLine()).toBe("CMS returned 500: database unavailable"));
      expect(bridge.callsOf("auth_logout")).toHaveLength(0);
      expect(useAuthStore.getState().username).toBe("arthas");
      expect(screen.getByTestId("location").textContent).toBe("/settings");
    });
  });

  describe("WTF backup and restore", () => {
    it("offers the UTC-dated name, backs up to the chosen path and reports it", async () => {
      nodeEnv.TZ = "Pacific/Kiritimati";
      vi.useFakeTimers({ toFake: ["Date"] });
      vi.setSystemTime(new Date("2026-03-05T22:30:00Z"));
      bridge.answerDialogs("/home/p/wtf.zip");
      bridge.handle("backup_wtf", () => ({ zipPath: "/home/p/wtf.zip", filesZipped: 17, bytesZipped: 2048 }));
      await renderSettings();
      await click("Back up WTF");
      expect(bridge.dialogCalls[0]).toEqual({
        kind: "save",
        options: {
          title: "Save WTF backup",
          defaultPath: "brisvale-wtf-2026-03-05.zip",
          filters: [{ name: "Zip", extensions: ["zip"] }],
        },
      });
      expect(bridge.callsOf("backup_wtf")[0].args).toEqual({ installDir: "/games/wow", outPath: "/home/p/wtf.zip" });
      expect(statusLine()).toBe("Backup: 17 files, 2.0 KB → /home/p/wtf.zip");
    });

    it("a cancelled save dialog leaves both lines empty", async () => {
      bridge.handle("cache_clear", () => Promise.reject("install folder not found: /games/wow"));
      await renderSettings();
      await click("Clear cache now");
      expect(errorLine()).not.toBeNull();
      bridge.answerDialogs(null);
      await click("Back up WTF");
      expect(statusLine()).toBeNull();
      expect(errorLine()).toBeNull();
      expect(bridge.callsOf("backup_wtf")).toHaveLength(0);
    });

    it("restores the chosen archive without asking again", async () => {
      bridge.answerDialogs("/home/p/wtf.zip");
      bridge.handle("restore_wtf", () => 23);
      await renderSettings();
      await click("Restore WTF");
      expect(bridge.dialogCalls[0]).toEqual({
        kind: "open",
        options: {
          title: "Choose a WTF backup to restore",
          multiple: false,
          filters: [{ name: "Zip", extensions: ["zip"] }],
        },
      });
      expect(bridge.callsOf("restore_wtf")[0].args).toEqual({ installDir: "/games/wow", zipPath: "/home/p/wtf.zip" });
      expect(statusLine()).toBe("Restored 23 file(s) from backup.");
    });

    it.each([
      ["backup", "Back up WTF", "backup_wtf", "no WTF folder found — have you run the game once?"],
      ["restore", "Restore WTF", "restore_wtf", "zip error: invalid Zip archive"],
    ] as const)("%s failure shows the command's text", async (_n, label, command, text) => {
      bridge.answerDialogs("/home/p/wtf.zip");
      bridge.handle(command, () => Promise.reject(text));
      await renderSettings();
      await click(label);
      expect(errorLine()).toBe(text);
    });

    it.each(["Back up WTF", "Restore WTF"])("%s without a folder asks for one and opens no dialog", async (label) => {
      useLauncherSettings.setState({ installDir: "" });
      await renderSettings();
      await click(label);
      expect(errorLine()).toBe("Pick an install folder first.");
      expect(bridge.dialogCalls).toHaveLength(0);
    });

    it("a dialog that fails to open shows its text", async () => {
      bridge.answerDialogs(new Error("dialog.save: no window"));
      await renderSettings();
      await click("Back up WTF");
      expect(errorLine()).toBe("dialog.save: no window");
    });
  });
});
