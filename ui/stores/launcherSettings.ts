// The player's launcher settings, kept in local storage under "brisvale.launcher" as
// {"state": {...}, "version": 2}. Records of any other numeric version are migrated.

import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import { appConfig } from "../config";

export type CachePolicy = "on-launch" | "weekly" | "manual-only" | "off";

export interface LauncherSettingsData {
  installDir: string;
  realmlistServer: string;
  cachePolicy: CachePolicy | string;
  launchArgs: string[];
  selectedExpansion: string;
  clientLocale: string;
  lastCacheClearMs: number;
}

export interface LauncherSettingsState extends LauncherSettingsData {
  setInstallDir: (v: string) => void;
  setRealmlistServer: (v: string) => void;
  setCachePolicy: (v: CachePolicy | string) => void;
  setLaunchArgs: (v: string[]) => void;
  setSelectedExpansion: (v: string) => void;
  setClientLocale: (v: string) => void;
  markCacheClear: () => void;
}

export const LAUNCHER_SETTINGS_KEY = "brisvale.launcher";
export const LAUNCHER_SETTINGS_VERSION = 2;

export function defaultLauncherSettings(): LauncherSettingsData {
  return {
    installDir: "",
    realmlistServer: appConfig.realmlistHost,
    cachePolicy: "on-launch",
    launchArgs: [],
    selectedExpansion: "cata",
    clientLocale: "enGB",
    lastCacheClearMs: 0,
  };
}

/**
 * Brings a stored state of another version up to date: "enUS" becomes "enGB" (the client is
 * shipped as enGB) and the realm-list server goes back to the default logon host.
 */
export function migrateLauncherSettings(stored: unknown): Record<string, unknown> {
  const state: Record<string, unknown> =
    stored && typeof stored === "object" ? { ...(stored as Record<string, unknown>) } : {};
  if (state.clientLocale === "enUS") state.clientLocale = "enGB";
  state.realmlistServer = appConfig.realmlistHost;
  return state;
}

export const useLauncherSettings = create<LauncherSettingsState>()(
  persist(
    (set) => ({
      ...defaultLauncherSettings(),
      setInstallDir: (installDir) => set({ installDir }),
      setRealmlistServer: (realmlistServer) => set({ realmlistServer }),
      setCachePolicy: (cachePolicy) => set({ cachePolicy }),
      setLaunchArgs: (launchArgs) => set({ launchArgs }),
      setSelectedExpansion: (selectedExpansion) => set({ selectedExpansion }),
      setClientLocale: (clientLocale) => set({ clientLocale }),
      markCacheClear: () => set({ lastCacheClearMs: Date.now() }),
    }),
    {
      name: LAUNCHER_SETTINGS_KEY,
      version: LAUNCHER_SETTINGS_VERSION,
      storage: createJSONStorage(() => window.localStorage),
      migrate: (persisted) => migrateLauncherSettings(persisted) as unknown as LauncherSettingsState,
    },
  ),
);

const WEEK_MS = 604_800_000;

/** Whether the cache policy asks for a cache clear before this launch. */
export function shouldClearCache(policy: string, lastCacheClearMs: number, now: number = Date.now()): boolean {
  switch (policy) {
    case "on-launch":
      return true;
    case "weekly":
      return now - lastCacheClearMs >= WEEK_MS;
    default:
      return false;
  }
}
