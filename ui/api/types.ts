// Records that the native commands answer and that the native events carry.

export interface ClientProgress {
  phase: "downloading" | "extracting" | "done" | string;
  currentFile: string;
  bytesDone: number;
  bytesTotal: number;
  bytesPerSec: number;
}

export interface PatchProgress {
  currentFile: string;
  fileBytesDone: number;
  fileBytesTotal: number;
  overallBytesDone: number;
  overallBytesTotal: number;
  bytesPerSec: number;
  status: "preparing" | "downloading" | "deleting" | "done" | "cancelled" | "error" | string;
}

/** The native patch check's answer, snake_case as it is sent. */
export interface PatchCheckResult {
  files_to_download: number;
  files_to_replace: number;
  files_to_skip: number;
  files_to_delete: number;
  bytes_total: number;
  manifest_version: string;
}

/** The patch check's answer as the pages keep it. */
export interface PatchSummary {
  filesToDownload: number;
  filesToReplace: number;
  filesToSkip: number;
  filesToDelete: number;
  bytesTotal: number;
  manifestVersion: string;
}

export interface RealmlistInfo {
  locales: string[];
  server: string | null;
  paths: string[];
}

export interface CacheClearResult {
  bytesFreed: number;
  filesRemoved: number;
  dirsCleared: string[];
}

export interface BackupResult {
  zipPath: string;
  filesZipped: number;
  bytesZipped: number;
}

export interface AddonToggleResult {
  enabled: boolean;
  filesRenamed: number;
}

export type WodHdStatus = "enabled" | "disabled" | "missing";

export interface GameClosedPayload {
  ok: boolean;
  uptimeSecs?: number;
}

export type ClientLocaleCode = "enGB" | "enUS" | "deDE" | "frFR" | "esES" | "ruRU" | "koKR" | "zhCN" | "zhTW";

/** The native sign-in answer. */
export type NativeLoginResult = { kind: "ok"; username: string } | { kind: "needs2fa"; pending_token: string };

/** The sign-in answer as the pages see it. */
export type LoginResult = { kind: "ok"; username: string } | { kind: "needs2fa"; pendingToken: string };

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };
