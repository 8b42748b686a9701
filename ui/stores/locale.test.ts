import { describe, expect, it, vi } from "vitest";

const KEY = "brisvale.i18n";

async function loadStore(stored?: string) {
  window.localStorage.clear();
  if (stored !== undefined) window.localStorage.setItem(KEY, stored);
  vi.resetModules();
  return import("./locale");
}

describe("LocaleStore persistence", () => {
  const V0_DE = '{"state":{"locale":"de","hasChosen":true},"version":0}';
  it.each([
    ["nothing stored: English with the picker", undefined, { locale: "en", hasChosen: false }, false],
    ["a version 0 record, read before the first render", V0_DE, { locale: "de", hasChosen: true }, false],
    [
      "a record of another version: ignored with a console error",
      '{"state":{"locale":"de","hasChosen":true},"version":1}',
      { locale: "en", hasChosen: false },
      true,
    ],
    [
      "a record without a version: like version 0, field by field",
      '{"state":{"locale":"de"}}',
      { locale: "de", hasChosen: false },
      false,
    ],
    ["text that is not JSON: the defaults", "{oops", { locale: "en", hasChosen: false }, false],
  ])("%s; reading writes nothing", async (_n, stored, state, logsError) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    try {
      const { useLocaleStore } = await loadStore(stored);
      expect(useLocaleStore.getState()).toMatchObject(state);
      expect(error.mock.calls.length > 0).toBe(logsError);
      expect(window.localStorage.getItem(KEY)).toBe(stored ?? null);
    } finally {
      error.mockRestore();
    }
  });

  it.each([
    [
      "a choice after an ignored record stores version 0",
      '{"state":{"locale":"de","hasChosen":true},"version":1}',
      "setLocale",
      V0_DE,
    ],
    [
      "resetChoice keeps the language and brings the picker back",
      V0_DE,
      "resetChoice",
      '{"state":{"locale":"de","hasChosen":false},"version":0}',
    ],
  ] as const)("%s", async (_n, stored, change, written) => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { useLocaleStore } = await loadStore(stored);
    if (change === "setLocale") useLocaleStore.getState().setLocale("de");
    else useLocaleStore.getState().resetChoice();
    expect(window.localStorage.getItem(KEY)).toBe(written);
    vi.restoreAllMocks();
  });

  it("keeps working in memory with a console warning per change when local storage is out of reach", async () => {
    const own = Object.getOwnPropertyDescriptor(window, "localStorage");
    Object.defineProperty(window, "localStorage", {
      configurable: true,
      get() {
        throw new DOMException("denied", "SecurityError");
      },
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    try {
      vi.resetModules();
      const { useLocaleStore } = await import("./locale");
      expect(useLocaleStore.getState()).toMatchObject({ locale: "en", hasChosen: false });
      useLocaleStore.getState().setLocale("de");
      expect(useLocaleStore.getState()).toMatchObject({ locale: "de", hasChosen: true });
      expect(warn).toHaveBeenCalledTimes(1);
      useLocaleStore.getState().resetChoice();
      expect(useLocaleStore.getState()).toMatchObject({ locale: "de", hasChosen: false });
      expect(warn).toHaveBeenCalledTimes(2);
    } finally {
      warn.mockRestore();
      if (own) Object.defineProperty(window, "localStorage", own);
      else delete (window as { localStorage?: Storage }).localStorage;
    }
    expect(() => window.localStorage.getItem(KEY)).not.toThrow();
  });
});
