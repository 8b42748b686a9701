import { afterEach, describe, expect, it, vi } from "vitest";
import {
  AffixCatalogue,
  AffixPools,
  affixIconUrl,
  fallbackAffixRotation,
  findAffix,
  isoWeekNumber,
  localizeAffix,
} from "./affixes";

const utc = (y: number, m: number, d: number, h = 12) => new Date(Date.UTC(y, m - 1, d, h));

describe("AffixCatalogue", () => {
  it("holds fifteen affixes with unique ids, slot equal to id, five per pool in order", () => {
    expect(AffixCatalogue).toHaveLength(15);
    expect(AffixCatalogue.map((a) => a.id)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]);
    for (const a of AffixCatalogue) {
      expect(a.slot).toBe(a.id);
      expect(a.pool).toBe(a.id <= 5 ? "low" : a.id <= 10 ? "mid" : "high");
      for (const text of [a.name, a.iconName, a.short, a.detail, a.flavor]) expect(text.trim()).not.toBe("");
      expect(a.iconName).toMatch(/^[a-z0-9_]+$/);
    }
    expect(new Set(AffixCatalogue.map((a) => a.name.toLowerCase())).size).toBe(15);
    expect(new Set(AffixCatalogue.map((a) => a.spellId)).size).toBe(15);
  });

  it("has the three pools with their labels, ranges and colours", () => {
    expect(Object.keys(AffixPools)).toEqual(["low", "mid", "high"]);
    expect(AffixPools.low).toEqual({ label: "Low", range: "Keys 2–6", color: "#22c55e" });
    expect(AffixPools.mid).toEqual({ label: "Mid", range: "Keys 7–9", color: "#00b4ff" });
    expect(AffixPools.high).toEqual({ label: "High", range: "Keys 10+", color: "#a855f7" });
  });

  it("has a German text for every affix that differs from the English name", () => {
    for (const a of AffixCatalogue) {
      const de = localizeAffix(a, "de");
      expect(de).not.toBe(a);
      expect(de.name).not.toBe(a.name);
      for (const key of ["short", "detail", "flavor"] as const) expect(de[key].trim()).not.toBe("");
    }
  });
});

describe("findAffix", () => {
  it.each([
    ["id 7", { id: 7 }, "Static Link"],
    ["id as text falls back to the name", { id: "7" as unknown as number, name: "  static LINK  " }, "Static Link"],
    ["unknown id without name", { id: 99 }, null],
    ["unknown id with a name", { id: 99, name: "Necrotic" }, "Necrotic"],
    ["German name", { name: "Nekrotisch" }, null],
    ["id wins over name", { id: 1, name: "Raging" }, "Fortified"],
    ["null id and empty name", { id: null, name: "   " }, null],
    ["apostrophe in the name", { name: "tyrael's judgement" }, "Tyrael's Judgement"],
  ])("%s", (_label, query, expected) => {
    expect(findAffix(query)?.name ?? null).toBe(expected);
  });
});

describe("localizeAffix", () => {
  it("lays the German texts over the affix for de and keeps the rest", () => {
    const raging = findAffix({ id: 3 })!;
    const de = localizeAffix(raging, "de");
    expect(de).toMatchObject({
      id: 3,
      slot: 3,
      pool: "low",
      iconName: "ability_warrior_battleshout",
      spellId: 6673,
      name: "Rasend",
    });
    expect(localizeAffix(raging, "en").name).toBe("Raging");
    expect(raging.name).toBe("Raging");
  });
});

describe("affixIconUrl", () => {
  it("points at the large icon of the image service", () => {
    expect(affixIconUrl(findAffix({ id: 9 })!)).toMatch(
      /^https:\/\/[^/]+\/images\/wow\/icons\/large\/spell_shadow_plaguecloud\.jpg$/,
    );
  });
});

describe("isoWeekNumber", () => {
  it.each([
    [utc(2021, 1, 3), 53],
    [utc(2024, 12, 30), 1],
    [utc(2026, 1, 1), 1],
    [utc(2026, 12, 14), 51],
    [utc(2026, 12, 13, 23), 50],
    [utc(2020, 12, 31), 53],
    [utc(2027, 1, 4), 1],
  ])("%s is week %i", (date, week) => {
    expect(isoWeekNumber(date)).toBe(week);
  });

  it("takes the UTC calendar day, not the local one", () => {
    // Sunday 23:30 UTC is still week 50, whatever the local clock says.
    expect(isoWeekNumber(new Date("2026-12-13T23:30:00Z"))).toBe(50);
    expect(isoWeekNumber(new Date("2026-12-14T00:00:00Z"))).toBe(51);
  });
});

describe("fallbackAffixRotation", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    ["2026-12-09T10:00:00Z", "W50", ["Fortified", "Static Link", "Soul Surge"]],
    ["2026-12-14T10:00:00Z", "W51", ["Tyrannical", "Arcane Echo", "Tyrael's Judgement"]],
    ["2021-01-03T10:00:00Z", "W53", ["Bolstering", "Tidewren", "Void Rift"]],
  ])("at %s", (now, week, names) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(now));
    const rotation = fallbackAffixRotation();
    expect(rotation.week).toBe(week);
    expect(rotation.rotation.map((r) => r.name)).toEqual(names);
    for (const entry of rotation.rotation) {
      const affix = findAffix({ id: entry.id })!;
      expect(entry).toEqual({ id: affix.id, name: affix.name, icon: affix.iconName, description: affix.short });
    }
  });
});
