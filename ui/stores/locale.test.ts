import { describe, expect, it, vi } from "vitest";

const KEY = "brisvale.i18n";

async function loadStore(stored?: string) {
  window.localStorage.clear();
  if (stored !== undefined) window.localStorage.setItem(KEY, stored);
  vi.resetModules();
  return import("./locale");
}

describe("LocaleStore persistence", () => {
  it("starts in English with the picker when nothing is stored, and writes nothing", async () => {
    const { useLocaleStore } = await loadStore();
    expect(useLocaleStore.getState()).toMatchObject({ locale: "en", hasChosen: false });
    expect(window.localStorage.getItem(KEY)).toBeNull();
  });

  it("reads a version 0 record before the first render", async () => {
    const { useLocaleStore } = await loadStore('{"state":{"locale":"de","hasChosen":true},"version":0}');
    expect(useLocaleStore.getState()).toMatchObject({ locale: "de", hasChosen: true });
  });

  it("ignores a record of another version with a console error, and stores version 0 after a choice", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { useLocaleStore } = await loadStore('{"state":{"locale":"de","hasChosen":true},"version":1}');
    expect(useLocaleStore.getState()).toMatchObject({ locale: "en", hasChosen: false });
    expect(error).toHaveBeenCalled();
    error.mockRestore();
    useLocaleStore.getState().setLocale("de");
    expect(window.localStorage.getItem(KEY)).toBe('{"state":{"locale":"de","hasChosen":true},"version":0}');
  });

  it("takes a record without a version like version 0, field by field", async () => {
    const { useLocaleStore } = await loadStore('{"state":{"locale":"de"}}');
    expect(useLocaleStore.getState()).toMatchObject({ locale: "de", hasChosen: false });
  });

  it("keeps the defaults for text that is not JSON", async () => {
    const { useLocaleStore } = await loadStore("{oops");
    expect(useLocaleStore.getState()).toMatchObject({ locale: "en", hasChosen: false });
  });

  it("resetChoice keeps the language and brings the picker back", async () => {
    const { useLocaleStore } = await loadStore('{"state":{"locale":"de","hasChosen":true},"version":0}');
    useLocaleStore.getState().resetChoice();
    expect(window.localStorage.getItem(KEY)).toBe('{"state":{"locale":"de","hasChosen":false},"version":0}');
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
