// The one typed map of every native command: its name, the JSON object of named arguments it
// takes and the JSON result it answers; and of every native event with its payload.

import type {
  AddonToggleResult,
  BackupResult,
  CacheClearResult,
  ClientProgress,
  GameClosedPayload,
  JsonValue,
  NativeLoginResult,
  PatchCheckResult,
  PatchProgress,
  RealmlistInfo,
  WodHdStatus,
} from "./types";

type NoArgs = Record<string, never>;

interface PatchArgs {
  installDir: string;
  manifestUrl: string;
  selectedLocale: string | null;
}

export interface CommandMap {
  client_present: { args: { installDir: string }; result: boolean };
  client_install: { args: { installDir: string; zipUrl: string; expectedSha256: string | null }; result: null };
  client_install_cancel: { args: NoArgs; result: null };
  patcher_check: { args: PatchArgs; result: PatchCheckResult };
  patcher_run: { args: PatchArgs; result: null };
  patcher_repair: { args: PatchArgs; result: null };
  patcher_cancel: { args: NoArgs; result: null };
  wod_hd_status: { args: { installDir: string }; result: WodHdStatus };
  wod_hd_set_enabled: { args: { installDir: string; enabled: boolean }; result: WodHdStatus };
  realmlist_read: { args: { installDir: string }; result: RealmlistInfo };
  realmlist_write: { args: { installDir: string; server: string }; result: RealmlistInfo };
  config_wtf_set_locale: { args: { installDir: string; locale: string }; result: boolean };
  cache_clear: { args: { installDir: string }; result: CacheClearResult };
  launch_game: { args: { installDir: string; args: string[] }; result: null };
  backup_wtf: { args: { installDir: string; outPath: string }; result: BackupResult };
  restore_wtf: { args: { installDir: string; zipPath: string }; result: number };
  addon_list_enabled: { args: { installDir: string }; result: string[] };
  addon_set_enabled: { args: { installDir: string; addonId: string; enabled: boolean }; result: AddonToggleResult };
  auth_login: {
    args: { cmsBase: string; username: string; password: string; remember: boolean };
    result: NativeLoginResult;
  };
  auth_login_2fa: {
    args: { cmsBase: string; pendingToken: string; code: string; username: string; remember: boolean };
    result: NativeLoginResult;
  };
  auth_logout: { args: { cmsBase: string }; result: null };
  auth_has_token: { args: NoArgs; result: boolean };
  auth_me: { args: { cmsBase: string }; result: JsonValue };
  cms_fetch: {
    args: { cmsBase: string; method: string; path: string; body: JsonValue };
    result: JsonValue;
  };
}

export type CommandName = keyof CommandMap;
export type CommandArgs<K extends CommandName> = CommandMap[K]["args"];
export type CommandResult<K extends CommandName> = CommandMap[K]["result"];

export interface EventMap {
  "client:progress": ClientProgress;
  "patcher:progress": PatchProgress;
  "game:closed": GameClosedPayload;
}

export type EventName = keyof EventMap;

/**
 * Every command name, once. The type makes it exhaustive: a name missing from the map or one the
 * map lacks fails the type check. The native suite `test_bridge` reads these lines and compares
 * them with the native command table, so neither side can gain a command the other lacks.
 */
export const COMMAND_NAMES = {
  client_present: true,
  client_install: true,
  client_install_cancel: true,
  patcher_check: true,
  patcher_run: true,
  patcher_repair: true,
  patcher_cancel: true,
  wod_hd_status: true,
  wod_hd_set_enabled: true,
  realmlist_read: true,
  realmlist_write: true,
  config_wtf_set_locale: true,
  cache_clear: true,
  launch_game: true,
  backup_wtf: true,
  restore_wtf: true,
  addon_list_enabled: true,
  addon_set_enabled: true,
  auth_login: true,
  auth_login_2fa: true,
  auth_logout: true,
  auth_has_token: true,
  auth_me: true,
  cms_fetch: true,
} satisfies Record<CommandName, true>;
