// Wrappers of the host's facilities: file dialogs, the system opener, the process, the
// application's identity and the self-updater.

import type { DialogFilter, UpdateHandle } from "./brisvale-bridge";
import { hostBridge } from "./bridge";

function call<T>(f: () => Promise<T>): Promise<T> {
  try {
    return f();
  } catch (e) {
    return Promise.reject(String((e as Error).message ?? e));
  }
}

/** Folder picker for one directory; the chosen path, or null when the player cancels. */
export async function pickFolder(title: string): Promise<string | null> {
  const chosen = await call(() => hostBridge().dialog.open({ directory: true, multiple: false, title }));
  return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
}

/** Open-file dialog for one file; the chosen path, or null. */
export async function pickFile(options: { title?: string; filters?: DialogFilter[] }): Promise<string | null> {
  const chosen = await call(() => hostBridge().dialog.open({ ...options, multiple: false }));
  return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
}

/** Save dialog; the chosen path, or null. */
export function pickSavePath(options: {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}): Promise<string | null> {
  return call(() => hostBridge().dialog.save(options));
}

/** Opens an http or https address in the system browser; other schemes are refused here already. */
export function openExternal(url: string): Promise<void> {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return Promise.reject(`not an address: ${url}`);
  }
  if (parsed.protocol !== "http:" && parsed.protocol !== "https:") {
    return Promise.reject(`refusing to open ${parsed.protocol} address outside the launcher`);
  }
  return call(() => hostBridge().opener.openUrl(parsed.href));
}

export function appVersion(): Promise<string> {
  return call(() => hostBridge().app.getVersion());
}

export function appName(): Promise<string> {
  return call(() => hostBridge().app.getName());
}

export function relaunch(): Promise<void> {
  return call(() => hostBridge().process.relaunch());
}

export function exitApp(code?: number): Promise<void> {
  return call(() => hostBridge().process.exit(code));
}

export function checkForUpdate(): Promise<UpdateHandle | null> {
  return call(() => hostBridge().updater.check());
}

export type { UpdateHandle, UpdateDownloadEvent, DialogFilter } from "./brisvale-bridge";
