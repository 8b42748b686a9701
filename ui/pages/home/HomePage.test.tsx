import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useNavigate } from "react-router-dom";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { PatchCheckResult } from "../../api/types";
import { appConfig } from "../../config";
import { useAuthStore } from "../../stores/auth";
import { useLauncherSettings } from "../../stores/launcherSettings";
import { usePatcherStore } from "../../stores/patcher";
import { deferred, installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { renderPage } from "../../test/render";
import HomePage from "./HomePage";
import { isOff } from "../../test/controls";

let bridge: FakeBridge;

const CATA = {
  id: "cata",
  name: "Cataclysm",
  realmName: "Ashmoor",
  version: "4.3.4",
  tagline: "The world breaks",
  realmlist: "logon.ashmoor.test",
  enabled: true,
};
const WOTLK = { id: "wotlk", name: "Wrath", version: "3.3.5", realmlist: "logon.wrath.test", enabled: true };

const check = (over: Partial<PatchCheckResult> = {}): PatchCheckResult => ({
  files_to_download: 0,
  files_to_replace: 0,
  files_to_skip: 120,
  files_to_delete: 0,
  bytes_total: 0,
  manifest_version: "15595-3",
  ...over,
});

function siteWith(expansions: unknown[] | Promise<never>) {
  bridge.handle("cms_fetch", (args) => {
    if (args.path === "/launcher_api/expansions")
      return (Array.isArray(expansions) ? { expansions } : expansions) as never;
    return Promise.reject("CMS returned 404: not here");
  });
}

/** A machine whose client is present, up to date and already points at the realm. */
function happyMachine() {
  siteWith([CATA]);
  bridge.handle("client_present", () => true);
  bridge.handle("patcher_check", () => check());
  bridge.handle("patcher_run", () => null);
  bridge.handle("realmlist_read", () => ({ locales: ["enGB"], server: "logon.ashmoor.test", paths: [] }));
  bridge.handle("realmlist_write", (a) => ({ locales: ["enGB"], server: a.server, paths: [] }));
  bridge.handle("config_wtf_set_locale", () => true);
  bridge.handle("cache_clear", () => ({ bytesFreed: 0, filesRemoved: 0, dirsCleared: [] }));
  bridge.handle("launch_game", () => null);
  bridge.handle("client_install_cancel", () => null);
  bridge.handle("patcher_cancel", () => null);
}

const phase = () => screen.getByTestId("home-page").getAttribute("data-phase");
const commands = () => bridge.callNames().filter((c) => c !== "cms_fetch");

async function showHome() {
  renderPage(<HomePage />, "/home");
  await screen.findByTestId("play-button");
}

async function pressPlay() {
  await act(async () => {
    fireEvent.click(screen.getByTestId("play-button"));
  });
}

beforeEach(() => {
  bridge = installFakeBridge();
  happyMachine();
  useLauncherSettings.setState({ installDir: "/games/wow", realmlistServer: "logon.ashmoor.test", cachePolicy: "off" });
});

describe("Play flow", () => {
  it("goes from no client to a running game: install, check, patch, realm list, language, cache, launch", async () => {
    useLauncherSettings.setState({
      cachePolicy: "on-launch",
      launchArgs: ["-windowed"],
      clientLocale: "deDE",
      realmlistServer: "logon.ashmoor.test",
    });
    usePatcherStore.getState().setLocaleDirty(true);
    bridge.handle("client_present", () => false);
    const install = deferred<null>();
    bridge.handle("client_install", () => install.promise);
    const run = deferred<null>();
    bridge.handle("patcher_check", () => check({ files_to_download: 2, bytes_total: 4096 }));
    bridge.handle("patcher_run", () => run.promise);
    bridge.handle("realmlist_read", () => ({ locales: ["deDE"], server: null, paths: [] }));
    await showHome();
    await pressPlay();

    expect(phase()).toBe("downloading-client");
    expect(screen.getByTestId("play-button").textContent).toBe("Downloading the WoW client…");
    act(() =>
      bridge.emit("client:progress", {
        phase: "downloading",
        currentFile: "",
        bytesDone: 512,
        bytesTotal: 2048,
        bytesPerSec: 256,
      }),
    );
    expect(screen.getByTestId("status-panel").textContent).toContain("25.0%");
    expect(screen.getByTestId("client-progress").textContent).toContain("Downloading");
    act(() =>
      bridge.emit("client:progress", {
        phase: "extracting",
        currentFile: "Data/art.MPQ",
        bytesDone: 10,
        bytesTotal: 40,
        bytesPerSec: 0,
      }),
    );
    expect(phase()).toBe("extracting-client");
    expect(screen.getByTestId("client-progress").textContent).toContain("Data/art.MPQ");
    await act(async () => install.resolve(null));

    await waitFor(() => expect(phase()).toBe("patching"));
    act(() =>
      bridge.emit("patcher:progress", {
        currentFile: "Data/enGB/patch-enGB-4.MPQ",
        fileBytesDone: 1,
        fileBytesTotal: 2,
        overallBytesDone: 1024,
        overallBytesTotal: 4096,
        bytesPerSec: 2048,
        status: "downloading",
      }),
    );
    expect(screen.getByTestId("status-panel").textContent).toContain("25.0%");
    expect(screen.getByTestId("patch-progress").textContent).toContain("1.0 KB / 4.0 KB · 2.0 KB/s");
    await act(async () => run.resolve(null));

    await waitFor(() => expect(phase()).toBe("running"));
    expect(screen.getByTestId("play-button").textContent).toBe("Wow is running — good hunting.");
    expect(commands()).toEqual([
      "client_present",
      "client_install",
      "patcher_check",
      "patcher_run",
      "realmlist_read",
      "realmlist_write",
      "config_wtf_set_locale",
      "cache_clear",
      "launch_game",
    ]);
    expect(bridge.callsOf("client_install")[0].args).toEqual({
      installDir: "/games/wow",
      zipUrl: appConfig.clientZipUrl,
      expectedSha256: appConfig.clientZipSha256,
    });
    expect(bridge.callsOf("patcher_check")[0].args).toEqual({
      installDir: "/games/wow",
      manifestUrl: appConfig.manifestUrl,
      selectedLocale: "deDE",
    });
    expect(bridge.callsOf("realmlist_write")[0].args).toEqual({
      installDir: "/games/wow",
      server: "logon.ashmoor.test",
    });
    expect(bridge.callsOf("config_wtf_set_locale")[0].args).toEqual({ installDir: "/games/wow", locale: "deDE" });
    expect(bridge.callsOf("launch_game")[0].args).toEqual({ installDir: "/games/wow", args: ["-windowed"] });
    expect(usePatcherStore.getState().localeDirty).toBe(false);
    expect(useLauncherSettings.getState().lastCacheClearMs).toBeGreaterThan(0);
  });

  it("skips install, patch run, realm-list write and cache clear when nothing calls for them", async () => {
    bridge.handle("patcher_check", () => check({ files_to_delete: 2 }));
    await showHome();
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("running"));
    expect(commands()).toEqual([
      "client_present",
      "patcher_check",
      "realmlist_read",
      "config_wtf_set_locale",
      "launch_game",
    ]);
  });

  it("a failing language step only warns and the game still starts", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    bridge.handle("config_wtf_set_locale", () => Promise.reject("io: denied"));
    await showHome();
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("running"));
    expect(warn).toHaveBeenCalledWith("Config.wtf locale sync skipped:", "io: denied");
    warn.mockRestore();
  });

  it.each([
    ["weekly", Date.now() - 3 * 86_400_000, false],
    ["weekly", Date.now() - 8 * 86_400_000, true],
    ["manual-only", 0, false],
    ["on-launch", Date.now(), true],
  ])("cache policy %s with the last clear at %d clears: %s", async (policy, last, clears) => {
    useLauncherSettings.setState({ cachePolicy: policy, lastCacheClearMs: last });
    await showHome();
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("running"));
    expect(bridge.callsOf("cache_clear").length).toBe(clears ? 1 : 0);
    if (!clears) expect(useLauncherSettings.getState().lastCacheClearMs).toBe(last);
  });

  it.each([
    ["a click on the overlay", () => screen.getByTestId("install-setup-overlay")],
    ["its Cancel button", () => screen.getByRole("button", { name: "Cancel" })],
  ])("asks for a folder first and stays idle when the dialog is closed by %s", async (_how, closer) => {
    useLauncherSettings.setState({ installDir: "" });
    await showHome();
    await pressPlay();
    expect(phase()).toBe("picking-folder");
    expect(screen.getByText("Welcome to Brisvale")).toBeTruthy();
    await act(async () => fireEvent.click(closer()));
    expect(phase()).toBe("idle");
    expect(screen.queryByTestId("status-panel")).toBeNull();
    expect(screen.queryByTestId("play-error")).toBeNull();
    expect(useLauncherSettings.getState().installDir).toBe("");
    expect(commands()).toEqual([]);
  });

  it("a second press before the client check answers starts no second flow", async () => {
    const present = deferred<boolean>();
    bridge.handle("client_present", () => present.promise);
    await showHome();
    await pressPlay();
    await pressPlay();
    expect(commands()).toEqual(["client_present"]);
    await act(async () => present.resolve(true));
    await waitFor(() => expect(phase()).toBe("running"));
    expect(bridge.callsOf("launch_game").length).toBe(1);
  });

  it("after a failure the next press starts a new flow", async () => {
    bridge.handle("client_present", () => Promise.reject("io: denied"));
    await showHome();
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("error"));
    bridge.handle("client_present", () => true);
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("running"));
    expect(commands().filter((c) => c === "client_present").length).toBe(2);
  });

  it("takes the picked folder for the whole flow", async () => {
    useLauncherSettings.setState({ installDir: "" });
    bridge.answerDialogs("/srv/games/brisvale");
    await showHome();
    await pressPlay();
    await act(async () => fireEvent.click(screen.getByText("I already have WoW")));
    await waitFor(() => expect(phase()).toBe("running"));
    expect(useLauncherSettings.getState().installDir).toBe("/srv/games/brisvale");
    expect(bridge.callsOf("launch_game")[0].args.installDir).toBe("/srv/games/brisvale");
  });

  it("a cancelled client download returns quietly to idle; Cancel asks both cancels in order", async () => {
    bridge.handle("client_present", () => false);
    const install = deferred<null>();
    bridge.handle("client_install", () => install.promise);
    await showHome();
    await pressPlay();
    await act(async () => fireEvent.click(screen.getByText("Cancel")));
    expect(commands().slice(-2)).toEqual(["client_install_cancel", "patcher_cancel"]);
    await act(async () => install.reject("Operation Cancelled By User"));
    expect(phase()).toBe("idle");
    expect(screen.queryByTestId("play-error")).toBeNull();
    expect(screen.getByTestId("play-button").textContent).toBe("Play");
  });

  it("refuses to install a client it cannot verify when the build has no archive digest", async () => {
    const digest = appConfig.clientZipSha256;
    appConfig.clientZipSha256 = "";
    try {
      bridge.handle("client_present", () => false);
      await showHome();
      await pressPlay();
      await waitFor(() => expect(phase()).toBe("error"));
      expect(screen.getByTestId("play-error").textContent).toContain("SHA-256 is not configured");
      expect(commands()).toEqual(["client_present"]);
    } finally {
      appConfig.clientZipSha256 = digest;
    }
  });

  it("shows a failure that merely mentions cancel, such as a folder name", async () => {
    useLauncherSettings.setState({ installDir: "/games/cancelled-builds" });
    bridge.handle("client_present", () => false);
    bridge.handle("client_install", () => Promise.reject("install root does not exist: /games/cancelled-builds"));
    await showHome();
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("error"));
    const panel = screen.getByTestId("play-error");
    expect(panel.textContent).toContain("Couldn't launch");
    expect(panel.textContent).toContain("install root does not exist: /games/cancelled-builds");
  });

  it("shows a realm-list failure under Couldn't launch and lets Play start again", async () => {
    bridge.handle("realmlist_read", () =>
      Promise.reject("no `Data/<locale>/` folder in install — is this a Cataclysm install?"),
    );
    await showHome();
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("error"));
    expect(screen.getByTestId("play-error").textContent).toContain(
      "no `Data/<locale>/` folder in install — is this a Cataclysm install?",
    );
    expect(isOff(screen.getByTestId("play-button"))).toBe(false);
    bridge.handle("realmlist_read", () => ({ locales: ["enGB"], server: "logon.ashmoor.test", paths: [] }));
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("running"));
    expect(screen.queryByTestId("play-error")).toBeNull();
  });

  it("a Cancel during the patch check ends the flow quietly once the check answers", async () => {
    const checking = deferred<PatchCheckResult>();
    bridge.handle("patcher_check", () => checking.promise);
    await showHome();
    await pressPlay();
    expect(phase()).toBe("checking-patches");
    await act(async () => fireEvent.click(screen.getByText("Cancel")));
    await act(async () => checking.resolve(check({ files_to_download: 5 })));
    expect(phase()).toBe("idle");
    expect(commands()).not.toContain("patcher_run");
    expect(commands()).not.toContain("launch_game");
  });

  it("a patch progress without a total shows an empty bar and no percent", async () => {
    bridge.handle("patcher_check", () => check({ files_to_replace: 1 }));
    bridge.handle("patcher_run", () => deferred<null>().promise);
    await showHome();
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("patching"));
    act(() =>
      bridge.emit("patcher:progress", {
        currentFile: "",
        fileBytesDone: 0,
        fileBytesTotal: 0,
        overallBytesDone: 0,
        overallBytesTotal: 0,
        bytesPerSec: 0,
        status: "preparing",
      }),
    );
    expect(screen.getByTestId("status-panel").textContent).not.toContain("%");
    expect(screen.getByRole("progressbar").getAttribute("style")).toContain("width: 0%");
    expect(screen.getByTestId("patch-progress").textContent).toContain("—");
  });
});

describe("after the game closes", () => {
  async function launched() {
    await showHome();
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("running"));
    bridge.calls.length = 0;
  }

  it("a game that ran under 30 seconds is a failed start: idle, no check", async () => {
    const info = vi.spyOn(console, "info").mockImplementation(() => undefined);
    await launched();
    await act(async () => bridge.emit("game:closed", { ok: true, uptimeSecs: 29 }));
    expect(phase()).toBe("idle");
    expect(commands()).toEqual([]);
    expect(info).toHaveBeenCalledWith(
      "game:closed after 29s — treating as failed launch, skipping post-game auto-patch",
    );
    info.mockRestore();
  });

  it("a payload without uptime counts as 0 seconds", async () => {
    vi.spyOn(console, "info").mockImplementation(() => undefined);
    await launched();
    await act(async () => bridge.emit("game:closed", { ok: false }));
    expect(phase()).toBe("idle");
    expect(commands()).toEqual([]);
  });

  it("after 30 seconds or more it checks and patches, then goes idle", async () => {
    await launched();
    bridge.handle("patcher_check", () => check({ files_to_replace: 1 }));
    await act(async () => bridge.emit("game:closed", { ok: true, uptimeSecs: 30 }));
    await waitFor(() => expect(phase()).toBe("idle"));
    expect(commands()).toEqual(["patcher_check", "patcher_run"]);
  });

  it("acts with the folder as it is when the game closes: none left means idle and no check", async () => {
    await launched();
    act(() => useLauncherSettings.getState().setInstallDir(""));
    await act(async () => bridge.emit("game:closed", { ok: true, uptimeSecs: 600 }));
    expect(phase()).toBe("idle");
    expect(commands()).toEqual([]);
  });

  it("checks the folder chosen after the launch", async () => {
    await launched();
    act(() => useLauncherSettings.getState().setInstallDir("/games/other"));
    await act(async () => bridge.emit("game:closed", { ok: true, uptimeSecs: 600 }));
    await waitFor(() => expect(phase()).toBe("idle"));
    expect(bridge.callsOf("patcher_check").map((c) => c.args.installDir)).toEqual(["/games/other"]);
  });

  it("a cancelled post-game patch is shown as an error", async () => {
    await launched();
    bridge.handle("patcher_check", () => check({ files_to_download: 1 }));
    bridge.handle("patcher_run", () => Promise.reject("operation cancelled by user"));
    await act(async () => bridge.emit("game:closed", { ok: true, uptimeSecs: 600 }));
    await waitFor(() => expect(phase()).toBe("error"));
    expect(screen.getByTestId("play-error").textContent).toContain("operation cancelled by user");
  });

  it("a game that ends before the launch answers leaves the flow idle, not running", async () => {
    vi.spyOn(console, "info").mockImplementation(() => undefined);
    const launch = deferred<null>();
    bridge.handle("launch_game", () => launch.promise);
    await showHome();
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("launching"));
    await act(async () => bridge.emit("game:closed", { ok: true, uptimeSecs: 0 }));
    await act(async () => launch.resolve(null));
    expect(phase()).toBe("idle");
  });

  it("unsubscribes from every event when the page goes away", async () => {
    const view = renderPage(<HomePage />, "/home");
    await screen.findByTestId("play-button");
    expect(bridge.listenerCount("game:closed")).toBe(1);
    view.unmount();
    expect(bridge.listenerCount("game:closed")).toBe(0);
    expect(bridge.listenerCount("patcher:progress")).toBe(0);
    expect(bridge.listenerCount("client:progress")).toBe(0);
  });
});

describe("subscriptions that complete after the page went away", () => {
  it("are undone as soon as they complete, and their events change nothing", async () => {
    const view = renderPage(<HomePage />, "/home");
    view.unmount();
    await act(async () => undefined);
    expect(bridge.listenerCount("game:closed")).toBe(0);
    expect(bridge.listenerCount("patcher:progress")).toBe(0);
    expect(bridge.listenerCount("client:progress")).toBe(0);
  });
});

describe("home page", () => {
  it("greets the account by name and shows the install folder", async () => {
    useAuthStore.getState().setAuthed({ username: "ayla", displayName: "Ayla" });
    await showHome();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Welcome back, Ayla.");
    expect(screen.getByText("/games/wow")).toBeTruthy();
  });

  it("offers the way to the install page without a folder", async () => {
    useLauncherSettings.setState({ installDir: "" });
    await showHome();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Welcome back, stranger.");
    await act(async () => fireEvent.click(screen.getByText("Go to Install")));
    expect(screen.getByTestId("location").textContent).toBe("/install");
  });

  it("with one expansion shows no picker", async () => {
    await showHome();
    expect(screen.queryByText("Realm")).toBeNull();
    expect(screen.getByText("Ashmoor")).toBeTruthy();
  });

  it("with two expansions shows the picker; choosing a card follows its realm address", async () => {
    siteWith([CATA, WOTLK, { ...WOTLK, id: "off", enabled: false }]);
    await showHome();
    expect(screen.getByText("Realm")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText("Wrath")));
    expect(useLauncherSettings.getState()).toMatchObject({
      selectedExpansion: "wotlk",
      realmlistServer: "logon.wrath.test",
    });
    expect(screen.queryByText("off")).toBeNull();
  });

  it("a realm card with another address becomes the realm list the next Play writes", async () => {
    siteWith([CATA, WOTLK]);
    await showHome();
    await act(async () => fireEvent.click(screen.getByText("Wrath")));
    expect(useLauncherSettings.getState().realmlistServer).toBe("logon.wrath.test");
    expect(screen.getByText("logon.wrath.test")).toBeTruthy();
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("running"));
    expect(bridge.callsOf("realmlist_write").map((c) => c.args)).toEqual([
      { installDir: "/games/wow", server: "logon.wrath.test" },
    ]);
  });

  it("replaces the default expansion cata when the site does not offer it", async () => {
    useLauncherSettings.setState({ selectedExpansion: "cata", realmlistServer: "logon.ashmoor.test" });
    siteWith([WOTLK]);
    await showHome();
    expect(useLauncherSettings.getState()).toMatchObject({
      selectedExpansion: "wotlk",
      realmlistServer: "logon.wrath.test",
    });
    expect(screen.queryByText("Realm")).toBeNull();
    expect(screen.getByText("Wrath")).toBeTruthy();
  });

  it("selects the first entry when the stored expansion is missing", async () => {
    useLauncherSettings.setState({ selectedExpansion: "classic", realmlistServer: "x" });
    siteWith([WOTLK, CATA]);
    await showHome();
    expect(useLauncherSettings.getState()).toMatchObject({
      selectedExpansion: "wotlk",
      realmlistServer: "logon.wrath.test",
    });
  });

  it.each([
    ["an empty list", () => []],
    ["a failed request", () => Promise.reject("couldn't reach CMS: down")],
  ])("with %s shows the notice and no Play button", async (_n, reply) => {
    bridge.handle("cms_fetch", () => {
      const r = reply();
      return (Array.isArray(r) ? { expansions: r } : r) as never;
    });
    renderPage(<HomePage />, "/home");
    await screen.findByText("No realms configured yet. Ask an admin to add one in the CMS.");
    expect(screen.queryByTestId("play-button")).toBeNull();
  });

  it("leaves a marked place for the community widgets", async () => {
    await showHome();
    expect(screen.getByTestId("home-widgets")).toBeTruthy();
  });
});

describe("a flow started on an earlier visit of the page", () => {
  /** The home page and one other page, with buttons standing in for the navigation bar. */
  function Nav() {
    const navigate = useNavigate();
    return (
      <>
        <button type="button" data-testid="nav-home" onClick={() => navigate("/home")} />
        <button type="button" data-testid="nav-away" onClick={() => navigate("/elsewhere")} />
      </>
    );
  }
  function showApp() {
    render(
      <MemoryRouter initialEntries={["/home"]}>
        <Routes>
          <Route path="/home" element={<HomePage />} />
          <Route path="/elsewhere" element={<div data-testid="elsewhere" />} />
        </Routes>
        <Nav />
      </MemoryRouter>,
    );
  }
  async function goAwayAndBack() {
    await act(async () => fireEvent.click(screen.getByTestId("nav-away")));
    expect(screen.queryByTestId("home-page")).toBeNull();
    await act(async () => fireEvent.click(screen.getByTestId("nav-home")));
    await screen.findByTestId("play-button");
  }

  it("keeps a second Play from starting a second flow, before and after the first command answers", async () => {
    const present = deferred<boolean>();
    bridge.handle("client_present", () => present.promise);
    const checking = deferred<PatchCheckResult>();
    bridge.handle("patcher_check", () => checking.promise);
    showApp();
    await screen.findByTestId("play-button");
    await pressPlay();
    await goAwayAndBack();
    await pressPlay();
    expect(commands()).toEqual(["client_present"]);

    await act(async () => present.resolve(true));
    await goAwayAndBack();
    expect(phase()).toBe("checking-patches");
    expect(screen.getByTestId("status-text").textContent).toBe("Checking for updates…");
    await pressPlay();
    expect(commands()).toEqual(["client_present", "patcher_check"]);

    await act(async () => checking.resolve(check()));
    await waitFor(() => expect(phase()).toBe("running"));
    expect(bridge.callsOf("launch_game")).toHaveLength(1);
  });

  it("shows the running patch of that flow with its progress, and its Cancel ends it quietly", async () => {
    bridge.handle("patcher_check", () => check({ files_to_download: 1, bytes_total: 100 }));
    const run = deferred<null>();
    bridge.handle("patcher_run", () => run.promise);
    showApp();
    await screen.findByTestId("play-button");
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("patching"));
    await goAwayAndBack();
    expect(phase()).toBe("patching");
    act(() =>
      bridge.emit("patcher:progress", {
        currentFile: "a.MPQ",
        fileBytesDone: 1,
        fileBytesTotal: 2,
        overallBytesDone: 50,
        overallBytesTotal: 100,
        bytesPerSec: 0,
        status: "downloading",
      }),
    );
    expect(screen.getByTestId("status-panel").textContent).toContain("50.0%");
    await act(async () => fireEvent.click(screen.getByText("Cancel")));
    expect(commands().slice(-2)).toEqual(["client_install_cancel", "patcher_cancel"]);
    await act(async () => run.reject("operation cancelled by user"));
    expect(phase()).toBe("idle");
    expect(screen.queryByTestId("play-error")).toBeNull();
  });

  it("a failure of that flow shows on the page it is shown on; once it ended a new Play starts", async () => {
    const present = deferred<boolean>();
    bridge.handle("client_present", () => present.promise);
    showApp();
    await screen.findByTestId("play-button");
    await pressPlay();
    await goAwayAndBack();
    await act(async () => present.reject("io: denied"));
    expect(phase()).toBe("error");
    expect(screen.getByTestId("play-error").textContent).toContain("io: denied");
    bridge.handle("client_present", () => true);
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("running"));
    expect(commands().filter((c) => c === "client_present")).toHaveLength(2);
  });

  it("the check and patch after the game is shown on a later visit, and Play waits for it", async () => {
    showApp();
    await screen.findByTestId("play-button");
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("running"));
    bridge.handle("patcher_check", () => check({ files_to_replace: 1 }));
    const run = deferred<null>();
    bridge.handle("patcher_run", () => run.promise);
    await act(async () => bridge.emit("game:closed", { ok: true, uptimeSecs: 600 }));
    await waitFor(() => expect(phase()).toBe("patching"));
    await goAwayAndBack();
    expect(phase()).toBe("patching");
    expect(isOff(screen.getByTestId("play-button"))).toBe(true);
    await act(async () => run.resolve(null));
    expect(phase()).toBe("idle");
    expect(bridge.callsOf("client_present")).toHaveLength(1);
  });

  it("a refused second patch operation on the folder is shown, not taken for a cancellation", async () => {
    bridge.handle("patcher_check", () => check({ files_to_replace: 1 }));
    bridge.handle("patcher_run", () => Promise.reject("a patch operation is already running for this install folder"));
    showApp();
    await screen.findByTestId("play-button");
    await pressPlay();
    await waitFor(() => expect(phase()).toBe("error"));
    expect(screen.getByTestId("play-error").textContent).toContain(
      "a patch operation is already running for this install folder",
    );
  });

  it("leaving the page while the folder dialog is open ends that flow, so the next visit can play", async () => {
    useLauncherSettings.setState({ installDir: "" });
    showApp();
    await screen.findByTestId("play-button");
    await pressPlay();
    expect(phase()).toBe("picking-folder");
    await goAwayAndBack();
    expect(phase()).toBe("idle");
    await pressPlay();
    expect(phase()).toBe("picking-folder");
    expect(screen.getByText("Welcome to Brisvale")).toBeTruthy();
  });
});
