// Wrappers of the native client, patch, realm-list, language, cache, add-on, backup and launch
// commands, and the subscriptions to their events. No wrapper catches or rewrites an error: the
// caller gets the command's error text as the rejection.

import { invokeCommand, listen } from "./bridge";
import type {
  AddonToggleResult,
  BackupResult,
  CacheClearResult,
  ClientProgress,
  GameClosedPayload,
  PatchCheckResult,
  PatchProgress,
  PatchSummary,
  RealmlistInfo,
  WodHdStatus,
} from "./types";

export function realmlistRead(installDir: string): Promise<RealmlistInfo> {
  return invokeCommand("realmlist_read", { installDir });
}

export function realmlistWrite(installDir: string, server: string): Promise<RealmlistInfo> {
  return invokeCommand("realmlist_write", { installDir, server });
}

export function configWtfSetLocale(installDir: string, locale: string): Promise<boolean> {
  return invokeCommand("config_wtf_set_locale", { installDir, locale });
}

export function cacheClear(installDir: string): Promise<CacheClearResult> {
  return invokeCommand("cache_clear", { installDir });
}

export async function launchGame(installDir: string, args: string[]): Promise<void> {
  await invokeCommand("launch_game", { installDir, args });
}

export function addonSetEnabled(installDir: string, addonId: string, enabled: boolean): Promise<AddonToggleResult> {
  return invokeCommand("addon_set_enabled", { installDir, addonId, enabled });
}

/** The ids of the switched-off add-ons (the native command's name says "enabled"; it lists the disabled). */
export function addonListDisabled(installDir: string): Promise<string[]> {
  return invokeCommand("addon_list_enabled", { installDir });
}

/** Copies the native snake_case check result into a PatchSummary; missing keys stay without a value. */
export function toPatchSummary(result: PatchCheckResult): PatchSummary {
  return {
    filesToDownload: result.files_to_download,
    filesToReplace: result.files_to_replace,
    filesToSkip: result.files_to_skip,
    filesToDelete: result.files_to_delete,
    bytesTotal: result.bytes_total,
    manifestVersion: result.manifest_version,
  };
}

export async function patcherCheck(
  installDir: string,
  manifestUrl: string,
  selectedLocale: string | null,
): Promise<PatchSummary> {
  return toPatchSummary(await invokeCommand("patcher_check", { installDir, manifestUrl, selectedLocale }));
}

export async function patcherRun(
  installDir: string,
  manifestUrl: string,
  selectedLocale: string | null,
): Promise<void> {
  await invokeCommand("patcher_run", { installDir, manifestUrl, selectedLocale });
}

export async function patcherRepair(
  installDir: string,
  manifestUrl: string,
  selectedLocale: string | null,
): Promise<void> {
  await invokeCommand("patcher_repair", { installDir, manifestUrl, selectedLocale });
}

export async function patcherCancel(): Promise<void> {
  await invokeCommand("patcher_cancel", {});
}

export async function clientInstall(installDir: string, zipUrl: string, expectedSha256: string | null): Promise<void> {
  await invokeCommand("client_install", { installDir, zipUrl, expectedSha256 });
}

export async function clientInstallCancel(): Promise<void> {
  await invokeCommand("client_install_cancel", {});
}

export function clientPresent(installDir: string): Promise<boolean> {
  return invokeCommand("client_present", { installDir });
}

export function readWodHdStatus(installDir: string): Promise<WodHdStatus> {
  return invokeCommand("wod_hd_status", { installDir });
}

export function wodHdSetEnabled(installDir: string, enabled: boolean): Promise<WodHdStatus> {
  return invokeCommand("wod_hd_set_enabled", { installDir, enabled });
}

export function backupWtf(installDir: string, outPath: string): Promise<BackupResult> {
  return invokeCommand("backup_wtf", { installDir, outPath });
}

export function restoreWtf(installDir: string, zipPath: string): Promise<number> {
  return invokeCommand("restore_wtf", { installDir, zipPath });
}

export function onPatcherProgress(handler: (p: PatchProgress) => void): Promise<() => void> {
  return listen("patcher:progress", handler);
}

export function onClientProgress(handler: (p: ClientProgress) => void): Promise<() => void> {
  return listen("client:progress", handler);
}

export function onGameClosed(handler: (p: GameClosedPayload) => void): Promise<() => void> {
  return listen("game:closed", handler);
}
