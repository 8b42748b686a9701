import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import type { PatchProgress } from "../../api/types";
import { appConfig } from "../../config";
import { useLauncherSettings } from "../../stores/launcherSettings";
import { usePatcherStore } from "../../stores/patcher";
import { deferred, installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { renderPage } from "../../test/render";
import SettingsPage from "../settings/SettingsPage";
import InstallPage from "./InstallPage";
import { isOff } from "../../test/controls";

let bridge: FakeBridge;

const progress = (over: Partial<PatchProgress> = {}): PatchProgress => ({
  currentFile: "Data/enGB/patch-enGB-4.MPQ",
  fileBytesDone: 10,
  fileBytesTotal: 20,
  overallBytesDone: 512,
  overallBytesTotal: 2048,
  bytesPerSec: 256,
  status: "downloading",
  ...over,
});

const phase = () => screen.getByTestId("install-page").getAttribute("data-phase");
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

async function click(name: string) {
  await act(async () => fireEvent.click(button(name)));
}

beforeEach(() => {
  bridge = installFakeBridge();
  bridge.handle("patcher_check", () => ({
    files_to_download: 0,
    files_to_replace: 0,
    files_to_skip: 312,
    files_to_delete: 0,
    bytes_total: 0,
    manifest_version: "15595-3",
  }));
  bridge.handle("patcher_run", () => null);
  bridge.handle("patcher_repair", () => null);
  bridge.handle("patcher_cancel", () => null);
  useLauncherSettings.setState({ installDir: "/games/wow", clientLocale: "enGB" });
});

describe("InstallPage", () => {
  it("Check shows the summary of an up-to-date folder", async () => {
    renderPage(<InstallPage />, "/install");
    await click("Check");
    await waitFor(() => expect(phase()).toBe("ready"));
    const summary = screen.getByTestId("install-summary").textContent!;
    expect(summary).toContain("Manifest 15595-3");
    expect(summary).toContain("Download: 0");
    expect(summary).toContain("Replace: 0");
    expect(summary).toContain("Skip: 312");
    expect(summary).toContain("Total download: 0 B");
    expect(bridge.calls[0].args).toEqual({
      installDir: "/games/wow",
      manifestUrl: appConfig.manifestUrl,
      selectedLocale: "enGB",
    });
  });

  it("runs through checking → ready → running → done and keeps the last progress", async () => {
    const checking = deferred<never>();
    bridge.handle("patcher_check", () => checking.promise);
    usePatcherStore.getState().setLocaleDirty(true);
    renderPage(<InstallPage />, "/install");
    expect(screen.getByTestId("locale-dirty")).toBeTruthy();
    await click("Check");
    expect(phase()).toBe("checking");
    expect(isOff(button("Start install"))).toBe(true);
    await act(async () =>
      checking.resolve({
        files_to_download: 1,
        files_to_replace: 0,
        files_to_skip: 0,
        files_to_delete: 0,
        bytes_total: 2048,
        manifest_version: "v",
      } as never),
    );
    expect(phase()).toBe("ready");

    const run = deferred<null>();
    bridge.handle("patcher_run", () => run.promise);
    await click("Start install");
    expect(phase()).toBe("running");
    expect(screen.getByTestId("install-progress").textContent).toContain("starting");
    expect(isOff(button("Pause"))).toBe(false);
    expect(isOff(button("Check"))).toBe(true);
    expect(isOff(button("Pick folder"))).toBe(true);
    act(() => bridge.emit("patcher:progress", progress()));
    const panel = screen.getByTestId("install-progress").textContent!;
    expect(panel).toContain("downloading");
    expect(panel).toContain("25.0%");
    expect(panel).toContain("512 B / 2.0 KB");
    expect(panel).toContain("256 B/s");
    expect(panel).toContain("6s");
    act(() => bridge.emit("patcher:progress", progress({ status: "done", overallBytesDone: 2048, bytesPerSec: 100 })));
    await act(async () => run.resolve(null));
    expect(phase()).toBe("done");
    expect(screen.getByTestId("install-complete").textContent).toBe("Install complete.");
    expect(screen.queryByTestId("locale-dirty")).toBeNull();
    expect(screen.getByTestId("install-progress").textContent).toContain("100.0%");
    expect(screen.getByTestId("install-progress").textContent).toContain("0s");
  });

  it("Pause cancels the run, which then ends in the error panel with the native text", async () => {
    const run = deferred<null>();
    bridge.handle("patcher_run", () => run.promise);
    renderPage(<InstallPage />, "/install");
    await click("Start install");
    await click("Pause");
    expect(phase()).toBe("paused");
    expect(bridge.callNames()).toEqual(["patcher_run", "patcher_cancel"]);
    act(() => bridge.emit("patcher:progress", progress({ status: "cancelled" })));
    await act(async () => run.reject("operation cancelled by user"));
    expect(phase()).toBe("error");
    expect(screen.getByTestId("install-error").textContent).toContain("operation cancelled by user");
    expect(screen.getByTestId("install-progress").textContent).toContain("cancelled");
  });

  describe("the focus while a run lasts", () => {
    /** Presses the button by Enter, as a keyboard player does. */
    async function enter(name: string) {
      const pressed = button(name);
      pressed.focus();
      fireEvent.keyDown(pressed, { key: "Enter" });
      await act(async () => fireEvent.click(pressed, { detail: 0 }));
    }
    const focusOn = (name: string) => waitFor(() => expect(document.activeElement).toBe(button(name)));

    it.each<[string, "patcher_run" | "patcher_repair"]>([
      ["Start install", "patcher_run"],
      ["Repair", "patcher_repair"],
    ])("%s by Enter keeps the focus, pending, for as long as the run lasts", async (name, command) => {
      const run = deferred<null>();
      bridge.handle(command, () => run.promise);
      renderPage(<InstallPage />, "/install");
      await enter(name);
      await focusOn(name);
      expect(button(name).getAttribute("aria-busy")).toBe("true");
      await act(async () => run.resolve(null));
      await focusOn(name);
      expect(isOff(button(name))).toBe(false);
    });

    it("Pause by Enter keeps the focus while the run stops, and once it is off", async () => {
      const run = deferred<null>();
      bridge.handle("patcher_run", () => run.promise);
      renderPage(<InstallPage />, "/install");
      await click("Start install");
      await enter("Pause");
      await focusOn("Pause");
      expect(button("Pause").getAttribute("aria-busy")).toBe("true");
      await act(async () => run.reject("operation cancelled by user"));
      await focusOn("Pause");
      expect(isOff(button("Pause"))).toBe(true);
    });
  });

  it("Repair leaves the language banner in place", async () => {
    usePatcherStore.getState().setLocaleDirty(true);
    renderPage(<InstallPage />, "/install");
    await click("Repair");
    await waitFor(() => expect(phase()).toBe("done"));
    expect(bridge.callNames()).toEqual(["patcher_repair"]);
    expect(screen.getByTestId("locale-dirty")).toBeTruthy();
  });

  it("shows a check failure as an error", async () => {
    bridge.handle("patcher_check", () => Promise.reject("couldn't reach manifest server: connection refused"));
    renderPage(<InstallPage />, "/install");
    await click("Check");
    expect(phase()).toBe("error");
    expect(screen.getByTestId("install-error").textContent).toBe(
      "Errorcouldn't reach manifest server: connection refused",
    );
  });

  it.each([
    ["Start install", "patcher_run"],
    ["Repair", "patcher_repair"],
  ] as const)(
    "%s refused because another patch operation holds the folder shows the refusal as an error",
    async (action, command) => {
      bridge.handle(command, () => Promise.reject("a patch operation is already running for this install folder"));
      renderPage(<InstallPage />, "/install");
      await click(action);
      expect(phase()).toBe("error");
      expect(screen.getByTestId("install-error").textContent).toBe(
        "Errora patch operation is already running for this install folder",
      );
    },
  );

  it("a folder pick stores the folder and clears summary, progress, error and the done notice", async () => {
    renderPage(<InstallPage />, "/install");
    await click("Start install");
    act(() => bridge.emit("patcher:progress", progress({ status: "done" })));
    expect(screen.getByTestId("install-complete")).toBeTruthy();
    bridge.answerDialogs("/srv/wow");
    await click("Pick folder");
    expect(bridge.dialogCalls[0].options).toMatchObject({
      directory: true,
      multiple: false,
      title: "Select install folder",
    });
    expect(useLauncherSettings.getState().installDir).toBe("/srv/wow");
    expect(phase()).toBe("idle");
    expect(screen.queryByTestId("install-complete")).toBeNull();
    expect(screen.queryByTestId("install-progress")).toBeNull();
  });

  it("a cancelled folder pick changes nothing; a failing dialog shows its text", async () => {
    renderPage(<InstallPage />, "/install");
    bridge.answerDialogs(null, new Error("dialog unavailable"));
    await click("Pick folder");
    expect(useLauncherSettings.getState().installDir).toBe("/games/wow");
    await click("Pick folder");
    expect(screen.getByTestId("install-error").textContent).toContain("dialog unavailable");
  });

  it("without a folder the buttons are off and a check reports the missing folder", async () => {
    useLauncherSettings.setState({ installDir: "" });
    renderPage(<InstallPage />, "/install");
    expect(isOff(button("Check"))).toBe(true);
    expect(isOff(button("Start install"))).toBe(true);
    expect(isOff(button("Repair"))).toBe(true);
    expect((screen.getByLabelText("Install folder") as HTMLInputElement).placeholder).toBe("No folder selected");
  });

  it("shows 0 B/s and — for a progress without speed", async () => {
    usePatcherStore.getState().setProgress(progress({ bytesPerSec: 0 }));
    renderPage(<InstallPage />, "/install");
    const panel = screen.getByTestId("install-progress").textContent!;
    expect(panel).toContain("0 B/s");
    expect(panel).toContain("ETA:—");
  });

  it("records progress of a run the Play flow started, and stops listening when left", async () => {
    const view = renderPage(<InstallPage />, "/install");
    await waitFor(() => expect(bridge.listenerCount("patcher:progress")).toBe(1));
    act(() => bridge.emit("patcher:progress", progress({ currentFile: "from-play.MPQ" })));
    expect(usePatcherStore.getState().progress?.currentFile).toBe("from-play.MPQ");
    view.unmount();
    expect(bridge.listenerCount("patcher:progress")).toBe(0);
  });

  it("undoes a subscription that completes after the page went away", async () => {
    const view = renderPage(<InstallPage />, "/install");
    view.unmount();
    await act(async () => undefined);
    expect(bridge.listenerCount("patcher:progress")).toBe(0);
  });

  it("coming back after a run ended shows its result", async () => {
    const run = deferred<null>();
    bridge.handle("patcher_run", () => run.promise);
    const first = renderPage(<InstallPage />, "/install");
    await click("Start install");
    first.unmount();
    await act(async () => run.resolve(null));
    renderPage(<InstallPage />, "/install");
    expect(phase()).toBe("done");
  });
});

describe("an answer for a folder that is no longer the chosen one", () => {
  const SUMMARY = {
    files_to_download: 3,
    files_to_replace: 0,
    files_to_skip: 0,
    files_to_delete: 0,
    bytes_total: 4096,
    manifest_version: "old-folder",
  };
  it.each([
    ["a check that answers", "Check", false, (d: ReturnType<typeof deferred<unknown>>) => d.resolve(SUMMARY)],
    [
      "a check that fails",
      "Check",
      false,
      (d: ReturnType<typeof deferred<unknown>>) => d.reject("couldn't reach manifest server: refused"),
    ],
    ["a run that finishes", "Start install", false, (d: ReturnType<typeof deferred<unknown>>) => d.resolve(null)],
    ["a repair that fails", "Repair", false, (d: ReturnType<typeof deferred<unknown>>) => d.reject("i/o error: gone")],
    [
      "a paused run that ends cancelled",
      "Start install",
      true,
      (d: ReturnType<typeof deferred<unknown>>) => d.reject("operation cancelled by user"),
    ],
  ])("%s leaves the page idle with nothing of it shown", async (_n, action, pause, settle) => {
    const pending = deferred<unknown>();
    for (const command of ["patcher_check", "patcher_run", "patcher_repair"] as const)
      bridge.handle(command, () => pending.promise as never);
    usePatcherStore.getState().setLocaleDirty(true);
    renderPage(<InstallPage />, "/install");
    await click(action);
    if (pause) await click("Pause");
    // Nothing on this page can change the folder while an operation is out.
    expect(isOff(button("Pick folder"))).toBe(true);
    // The settings page picks another folder meanwhile.
    act(() => useLauncherSettings.getState().setInstallDir("/games/other"));
    await act(async () => settle(pending));
    expect(phase()).toBe("idle");
    expect(screen.queryByTestId("install-summary")).toBeNull();
    expect(screen.queryByTestId("install-error")).toBeNull();
    expect(screen.queryByTestId("install-complete")).toBeNull();
    expect(usePatcherStore.getState().localeDirty).toBe(true);
    expect(isOff(button("Check"))).toBe(false);
  });
});

describe("a folder picked elsewhere while an operation is out", () => {
  it.each([
    ["a run", "Start install", false],
    ["a paused repair", "Repair", true],
    ["a check", "Check", false],
  ])("%s stays on show until it answers; then the page starts over, one run at a time", async (_n, action, pause) => {
    const first = deferred<unknown>();
    for (const command of ["patcher_check", "patcher_run", "patcher_repair"] as const)
      bridge.handle(command, () => first.promise as never);
    renderPage(<InstallPage />, "/install");
    await click(action);
    if (pause) await click("Pause");
    const out = phase();

    act(() => useLauncherSettings.getState().setInstallDir("/games/other"));
    expect(phase()).toBe(out);
    for (const name of ["Pick folder", "Check", "Start install", "Repair"])
      expect(isOff(button(name)), name).toBe(true);
    expect(isOff(button("Pause"))).toBe(out !== "running");

    await act(async () => first.resolve(action === "Check" ? { manifest_version: "old-folder" } : null));
    expect(phase()).toBe("idle");
    const second = deferred<unknown>();
    bridge.handle("patcher_run", () => second.promise as never);
    await click("Start install");
    expect(bridge.callsOf("patcher_run").map((c) => c.args.installDir)).toEqual(
      action === "Start install" ? ["/games/wow", "/games/other"] : ["/games/other"],
    );
    expect(phase()).toBe("running");
    expect(isOff(button("Pause"))).toBe(false);
  });
});

describe("a stale answer takes the old folder's figures with it", () => {
  it.each([
    [
      "a check (the old folder's run progress on show)",
      "Check",
      (d: ReturnType<typeof deferred<unknown>>) => d.resolve(null),
    ],
    [
      "a run that finishes (its summary and progress on show)",
      "Start install",
      (d: ReturnType<typeof deferred<unknown>>) => d.resolve(null),
    ],
    [
      "a repair that fails (its summary and progress on show)",
      "Repair",
      (d: ReturnType<typeof deferred<unknown>>) => d.reject("i/o error: gone"),
    ],
  ])("%s: nothing of the old folder stays under the new one", async (_n, action, settle) => {
    renderPage(<InstallPage />, "/install");
    await waitFor(() => expect(bridge.listenerCount("patcher:progress")).toBe(1));
    // The old folder's figures: a check's summary and a run's progress.
    await click("Check");
    expect(screen.getByTestId("install-summary").textContent).toContain("Manifest 15595-3");
    act(() => bridge.emit("patcher:progress", progress({ currentFile: "old-folder.MPQ" })));
    const pending = deferred<unknown>();
    for (const command of ["patcher_check", "patcher_run", "patcher_repair"] as const)
      bridge.handle(command, () => pending.promise as never);
    await click(action);
    if (action !== "Check") act(() => bridge.emit("patcher:progress", progress({ currentFile: "old-folder-2.MPQ" })));

    act(() => useLauncherSettings.getState().setInstallDir("/games/other"));
    await act(async () => settle(pending));
    expect(phase()).toBe("idle");
    expect(screen.queryByTestId("install-summary")).toBeNull();
    expect(screen.queryByTestId("install-progress")).toBeNull();
    expect(usePatcherStore.getState()).toMatchObject({ summary: null, progress: null });
  });
});

describe("another folder chosen on the settings page", () => {
  it.each([
    ["a finished run (summary, progress, done notice)", ["Check", "Start install"]],
    ["a failed check (error)", ["Check"]],
  ])("starts the page over after %s", async (name, actions) => {
    if (name.includes("failed"))
      bridge.handle("patcher_check", () => Promise.reject("couldn't reach manifest: refused"));
    bridge.handle("cms_fetch", () => ({ sessions: [] }));
    bridge.handle("wod_hd_status", () => "enabled");
    usePatcherStore.getState().setLocaleDirty(true);
    const install = renderPage(<InstallPage />, "/install");
    await waitFor(() => expect(bridge.listenerCount("patcher:progress")).toBe(1));
    for (const action of actions) await click(action);
    act(() => bridge.emit("patcher:progress", progress({ status: "done" })));
    expect(phase()).toBe(name.includes("failed") ? "error" : "done");
    install.unmount();
    const localeDirty = usePatcherStore.getState().localeDirty;

    const settings = renderPage(<SettingsPage />, "/settings");
    bridge.answerDialogs("/games/other");
    await click("Pick folder");
    expect(useLauncherSettings.getState().installDir).toBe("/games/other");
    settings.unmount();

    renderPage(<InstallPage />, "/install");
    expect(phase()).toBe("idle");
    expect((screen.getByLabelText("Install folder") as HTMLInputElement).value).toBe("/games/other");
    for (const part of ["install-summary", "install-progress", "install-error", "install-complete"])
      expect(screen.queryByTestId(part), part).toBeNull();
    // A client language still to be applied is applied to the new folder now.
    expect(usePatcherStore.getState().localeDirty).toBe(localeDirty);
    expect(!!screen.queryByTestId("locale-dirty")).toBe(localeDirty);
  });
});
