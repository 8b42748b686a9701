import { describe, expect, it } from "vitest";
import { Dictionary } from "./dictionary";
import { interpolate } from "./interpolate";
import { translate } from "./useTranslate";

const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

describe("dictionary", () => {
  const en = Dictionary.en;
  const de = Dictionary.de;

  it("holds the same 359 keys in English and German", () => {
    expect(Object.keys(en)).toHaveLength(359);
    expect(Object.keys(de).sort()).toEqual(Object.keys(en).sort());
  });

  it("gives every German text the placeholders of its English text", () => {
    const mismatches = Object.keys(en).filter((k) => placeholders(en[k]).join() !== placeholders(de[k]).join());
    expect(mismatches).toEqual([]);
  });

  it("has no empty texts, no markup and no line breaks", () => {
    for (const dict of [en, de]) {
      for (const [key, text] of Object.entries(dict)) {
        expect(text.trim(), key).not.toBe("");
        expect(text, key).not.toMatch(/[<>]|\n/);
      }
    }
  });

  it("keeps the product and realm names in German", () => {
    for (const key of Object.keys(en)) {
      for (const name of ["Brisvale", "Ashmoor"]) {
        if (en[key].includes(name)) expect(de[key], key).toContain(name);
      }
    }
  });

  it("keys every text under its page's first segment", () => {
    const segments = new Set(Object.keys(en).map((k) => k.split(".")[0]));
    expect([...segments].sort()).toEqual(
      [
        "addons",
        "admin",
        "armory",
        "changelog",
        "characters",
        "common",
        "home",
        "install",
        "installSetup",
        "lb",
        "leaderboards",
        "locale",
        "login",
        "mplus",
        "nav",
        "pulse",
        "session",
        "settings",
        "shop",
        "transmog",
        "vote",
        "widget",
      ].sort(),
    );
  });

  it("ends the welcome prefix with a blank in both languages", () => {
    expect(en["home.welcomeBackPrefix"]).toBe("Welcome back, ");
    expect(de["home.welcomeBackPrefix"]).toBe("Willkommen zurück, ");
  });
});

describe("translate", () => {
  it.each([
    ["en", "no.such.key", undefined, "no.such.key"],
    ["en", "widget.week", { week: 7 }, "Week 7"],
    ["en", "widget.week", undefined, "Week {week}"],
    ["en", "widget.week", {}, "Week {week}"],
    ["en", "widget.week", { week: null }, "Week null"],
    ["en", "widget.week", { week: 0 }, "Week 0"],
    ["en", "widget.week", { week: "{week}" }, "Week {week}"],
    ["en", "widget.week", { week: undefined }, "Week {week}"],
    ["de", "widget.week", { week: 7 }, "Woche 7"],
    ["de", "home.play", undefined, "Spielen"],
    ["fr", "home.play", undefined, "Play"],
    [
      "en",
      "installSetup.badPath.driveRoot",
      undefined,
      "Don't install WoW directly into the drive root. Pick a subfolder like C:\\Games\\Brisvale.",
    ],
  ])("%s %s %j → %s", (locale, key, params, text) => {
    expect(translate(locale, key, params as Record<string, unknown> | undefined)).toBe(text);
  });

  it("shows the English text for a key that the German dictionary lacks", () => {
    const german = Dictionary.de["home.play"];
    delete Dictionary.de["home.play"];
    try {
      expect(translate("de", "home.play")).toBe("Play");
    } finally {
      Dictionary.de["home.play"] = german;
    }
  });

  it("fills several placeholders in one pass and leaves unknown ones", () => {
    expect(interpolate("{a}-{b}-{c}", { a: 1, b: "{c}" })).toBe("1-{c}-{c}");
    expect(interpolate("{count} character{plural}", { count: 2, plural: "s" })).toBe("2 characters");
    expect(interpolate("{not a name}", { "not a name": 1 })).toBe("{not a name}");
  });
});
