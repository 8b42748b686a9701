import { beforeEach, describe, expect, it, vi } from "vitest";
import { appConfig } from "../config";

const KEY = "brisvale.launcher";
const HOST = appConfig.realmlistHost;

/** A fresh store module, created after local storage has been prepared, as at window load. */
async function loadStore(stored?: string) {
  window.localStorage.clear();
  if (stored !== undefined) window.localStorage.setItem(KEY, stored);
  vi.resetModules();
  return import("./launcherSettings");
}

const record = () => JSON.parse(window.localStorage.getItem(KEY) ?? "null");

describe("LauncherSettingsStore persistence", () => {
  beforeEach(() => {
    vi.useRealTimers();
  });

  it("writes nothing until the first operation, then all seven fields in order with version 2", async () => {
    const { useLauncherSettings } = await loadStore();
    expect(window.localStorage.getItem(KEY)).toBeNull();
    useLauncherSettings.getState().setInstallDir("/games/wow");
    const text = window.localStorage.getItem(KEY)!;
    expect(Object.keys(JSON.parse(text))).toEqual(["state", "version"]);
    expect(Object.keys(record().state)).toEqual([
      "installDir",
      "realmlistServer",
      "cachePolicy",
      "launchArgs",
      "selectedExpansion",
      "clientLocale",
      "lastCacheClearMs",
    ]);
    expect(record()).toEqual({
      state: {
        installDir: "/games/wow",
        realmlistServer: HOST,
        cachePolicy: "on-launch",
        launchArgs: [],
        selectedExpansion: "cata",
        clientLocale: "enGB",
        lastCacheClearMs: 0,
      },
      version: 2,
    });
  });

  it("writes again when a value is set to what it already was", async () => {
    const { useLauncherSettings } = await loadStore();
    useLauncherSettings.getState().setCachePolicy("on-launch");
    expect(record().state.cachePolicy).toBe("on-launch");
  });

  type Case = {
    name: string;
    stored: unknown;
    expect: Record<string, unknown>;
    rewritten: boolean;
  };
  const cases: Case[] = [
    {
      name: "version 1 with enUS and a custom server is migrated",
      stored: { state: { clientLocale: "enUS", realmlistServer: "old.example", installDir: "/w" }, version: 1 },
      expect: { clientLocale: "enGB", realmlistServer: HOST, installDir: "/w" },
      rewritten: true,
    },
    {
      name: "version 3 is migrated like version 1",
      stored: { state: { clientLocale: "enUS", realmlistServer: "old.example" }, version: 3 },
      expect: { clientLocale: "enGB", realmlistServer: HOST },
      rewritten: true,
    },
    {
      name: "version 0 keeps deDE and resets the server",
      stored: { state: { clientLocale: "deDE", realmlistServer: "old.example", cachePolicy: "weekly" }, version: 0 },
      expect: { clientLocale: "deDE", realmlistServer: HOST, cachePolicy: "weekly" },
      rewritten: true,
    },
    {
      name: "a migrated record without state takes the defaults",
      stored: { version: 1 },
      expect: { clientLocale: "enGB", realmlistServer: HOST, installDir: "" },
      rewritten: true,
    },
    {
      name: "version 2 with enUS is taken as stored",
      stored: { state: { clientLocale: "enUS", realmlistServer: "mine.example" }, version: 2 },
      expect: { clientLocale: "enUS", realmlistServer: "mine.example" },
      rewritten: false,
    },
    {
      name: "a record without a version is taken as stored",
      stored: { state: { clientLocale: "enUS", realmlistServer: "mine.example" } },
      expect: { clientLocale: "enUS", realmlistServer: "mine.example" },
      rewritten: false,
    },
    {
      name: "a record that lacks launchArgs gets the default for it",
      stored: { state: { installDir: "/w", cachePolicy: "off", launchArgs: undefined }, version: 2 },
      expect: { installDir: "/w", cachePolicy: "off", launchArgs: [] },
      rewritten: false,
    },
  ];

  it.each(cases)("$name", async (c) => {
    const text = JSON.stringify(c.stored);
    const { useLauncherSettings } = await loadStore(text);
    const state = useLauncherSettings.getState();
    for (const [k, v] of Object.entries(c.expect)) expect(state[k as keyof typeof state], k).toEqual(v);
    if (c.rewritten) {
      expect(record().version).toBe(2);
      for (const [k, v] of Object.entries(c.expect)) expect(record().state[k], k).toEqual(v);
    } else {
      expect(window.localStorage.getItem(KEY)).toBe(text);
    }
  });

  it("keeps keys the defaults lack and writes them again", async () => {
    const { useLauncherSettings } = await loadStore(JSON.stringify({ state: { extra: 5 }, version: 2 }));
    useLauncherSettings.getState().setInstallDir("/x");
    expect(record().state.extra).toBe(5);
  });

  it.each([["not json {"], ["null"]])("ignores the unreadable record %s, then overwrites it", async (stored) => {
    const { useLauncherSettings, defaultLauncherSettings } = await loadStore(stored);
    const { setInstallDir, ...data } = useLauncherSettings.getState();
    void setInstallDir;
    expect(Object.fromEntries(Object.entries(data).filter(([, v]) => typeof v !== "function"))).toEqual(
      defaultLauncherSettings(),
    );
    expect(window.localStorage.getItem(KEY)).toBe(stored);
    useLauncherSettings.getState().setClientLocale("deDE");
    expect(record()).toMatchObject({ state: { clientLocale: "deDE" }, version: 2 });
  });

  it("markCacheClear stores the current time", async () => {
    vi.useFakeTimers();
    vi.setSystemTime(1_700_000_000_000);
    const { useLauncherSettings } = await loadStore();
    useLauncherSettings.getState().markCacheClear();
    expect(useLauncherSettings.getState().lastCacheClearMs).toBe(1_700_000_000_000);
    expect(record().state.lastCacheClearMs).toBe(1_700_000_000_000);
    vi.useRealTimers();
  });
});

describe("shouldClearCache", () => {
  it.each([
    ["on-launch", 0, 1, true],
    ["on-launch", 1_000, 1_000, true],
    ["weekly", 1_000, 1_000 + 604_800_000, true],
    ["weekly", 1_000, 1_000 + 604_799_999, false],
    ["weekly", 0, Date.UTC(2026, 0, 1), true],
    ["weekly", Date.UTC(2026, 0, 1), Date.UTC(2026, 0, 4), false],
    ["manual-only", 0, 1e13, false],
    ["off", 0, 1e13, false],
    ["sometimes", 0, 1e13, false],
  ])("%s, last %d, now %d → %s", async (policy, last, now, expected) => {
    const { shouldClearCache } = await import("./launcherSettings");
    expect(shouldClearCache(policy as string, last as number, now as number)).toBe(expected);
  });
});
