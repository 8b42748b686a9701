import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, type FakeBridge } from "../test/fakeBridge";
import * as launcher from "./launcher";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

describe("command wrappers", () => {
  const cases: Array<[string, () => Promise<unknown>, string, Record<string, unknown>]> = [
    ["realmlistRead", () => launcher.realmlistRead("/w"), "realmlist_read", { installDir: "/w" }],
    [
      "realmlistWrite",
      () => launcher.realmlistWrite("/w", "logon.x"),
      "realmlist_write",
      { installDir: "/w", server: "logon.x" },
    ],
    [
      "configWtfSetLocale",
      () => launcher.configWtfSetLocale("/w", "deDE"),
      "config_wtf_set_locale",
      { installDir: "/w", locale: "deDE" },
    ],
    ["cacheClear", () => launcher.cacheClear("/w"), "cache_clear", { installDir: "/w" }],
    [
      "launchGame",
      () => launcher.launchGame("/w", ["-windowed"]),
      "launch_game",
      { installDir: "/w", args: ["-windowed"] },
    ],
    [
      "addonSetEnabled",
      () => launcher.addonSetEnabled("/w", "DBM", false),
      "addon_set_enabled",
      { installDir: "/w", addonId: "DBM", enabled: false },
    ],
    ["addonListDisabled", () => launcher.addonListDisabled("/w"), "addon_list_enabled", { installDir: "/w" }],
    [
      "patcherRun",
      () => launcher.patcherRun("/w", "http://m/x.json", "enGB"),
      "patcher_run",
      { installDir: "/w", manifestUrl: "http://m/x.json", selectedLocale: "enGB" },
    ],
    [
      "patcherRepair",
      () => launcher.patcherRepair("/w", "http://m/x.json", null),
      "patcher_repair",
      { installDir: "/w", manifestUrl: "http://m/x.json", selectedLocale: null },
    ],
    ["patcherCancel", () => launcher.patcherCancel(), "patcher_cancel", {}],
    [
      "clientInstall",
      () => launcher.clientInstall("/w", "http://m/c.zip", null),
      "client_install",
      { installDir: "/w", zipUrl: "http://m/c.zip", expectedSha256: null },
    ],
    ["clientInstallCancel", () => launcher.clientInstallCancel(), "client_install_cancel", {}],
    ["clientPresent", () => launcher.clientPresent("/w"), "client_present", { installDir: "/w" }],
    ["readWodHdStatus", () => launcher.readWodHdStatus("/w"), "wod_hd_status", { installDir: "/w" }],
    [
      "wodHdSetEnabled",
      () => launcher.wodHdSetEnabled("/w", true),
      "wod_hd_set_enabled",
      { installDir: "/w", enabled: true },
    ],
    ["backupWtf", () => launcher.backupWtf("/w", "/b.zip"), "backup_wtf", { installDir: "/w", outPath: "/b.zip" }],
    ["restoreWtf", () => launcher.restoreWtf("/w", "/b.zip"), "restore_wtf", { installDir: "/w", zipPath: "/b.zip" }],
  ];

  it.each(cases)("%s sends %s with exactly its named arguments", async (_name, call, command, args) => {
    bridge.handle(command as never, () => null as never);
    await call();
    expect(bridge.calls).toEqual([{ command, args }]);
    expect(Object.keys(bridge.calls[0].args)).toEqual(Object.keys(args));
  });

  it("hands a command's error text on unchanged", async () => {
    bridge.handle("launch_game", () =>
      Promise.reject("Wow.exe not found in install folder — is this the right directory?"),
    );
    await expect(launcher.launchGame("/w", [])).rejects.toBe(
      "Wow.exe not found in install folder — is this the right directory?",
    );
  });

  it("sends a null digest as the JSON value null", async () => {
    bridge.handle("client_install", () => null);
    await launcher.clientInstall("/w", "u", null);
    expect("expectedSha256" in bridge.calls[0].args).toBe(true);
    expect(bridge.calls[0].args.expectedSha256).toBeNull();
  });

  it("turns the snake_case check result into a PatchSummary", async () => {
    bridge.handle(
      "patcher_check",
      () =>
        ({
          files_to_download: 3,
          files_to_replace: 1,
          files_to_skip: 40,
          files_to_delete: 2,
          bytes_total: 1_048_576,
          manifest_version: "4.3.4-7",
          extra: "dropped",
        }) as never,
    );
    expect(await launcher.patcherCheck("/w", "m", "enGB")).toEqual({
      filesToDownload: 3,
      filesToReplace: 1,
      filesToSkip: 40,
      filesToDelete: 2,
      bytesTotal: 1_048_576,
      manifestVersion: "4.3.4-7",
    });
  });

  it("leaves fields without a value when the check result lacks their keys", async () => {
    bridge.handle("patcher_check", () => ({ files_to_download: 3 }) as never);
    const summary = await launcher.patcherCheck("/w", "m", null);
    expect(summary.filesToDownload).toBe(3);
    expect(summary.bytesTotal).toBeUndefined();
  });

  it("passes event payloads alone and unsubscribes", async () => {
    const seen: unknown[] = [];
    const off = await launcher.onPatcherProgress((p) => seen.push(p));
    const payload = {
      currentFile: "a",
      fileBytesDone: 1,
      fileBytesTotal: 2,
      overallBytesDone: 1,
      overallBytesTotal: 2,
      bytesPerSec: 5,
      status: "downloading",
    };
    bridge.emit("patcher:progress", payload);
    off();
    bridge.emit("patcher:progress", payload);
    expect(seen).toEqual([payload]);
    expect(bridge.listenerCount("patcher:progress")).toBe(0);
  });
});
