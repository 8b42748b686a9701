import { describe, expect, it } from "vitest";
import {
  classById,
  classIdColor,
  className,
  classTextColor,
  factionOfRace,
  PaperDoll,
  powerOfClass,
  qualityColor,
  raceName,
  Races,
  slotInfo,
} from "./gameTables";

describe("race table", () => {
  it.each([
    [1, "Human", "Alliance"],
    [4, "Night Elf", "Alliance"],
    [10, "Blood Elf", "Horde"],
    [22, "Worgen", "Alliance"],
    [9, "Goblin", "Horde"],
    [99, "Race 99", "Horde"],
    [12, "Race 12", "Horde"],
  ])("race %i is %s of the %s", (id, name, faction) => {
    expect(raceName(id)).toBe(name);
    expect(factionOfRace(id)).toBe(faction);
  });

  it("holds twelve races and the faction column agrees with the id rule", () => {
    expect(Races).toHaveLength(12);
    for (const r of Races) expect(factionOfRace(r.id)).toBe(r.faction);
  });
});

describe("class table", () => {
  it.each([
    [1, "Warrior", "#C69B6D", "#C79C6E", "armory.power.rage", "#c41f3b"],
    [4, "Rogue", "#FFF468", "#FFF569", "armory.power.energy", "#fff569"],
    [6, "Death Knight", "#C41E3A", "#C41F3B", "armory.power.runic", "#00b4ff"],
    [8, "Mage", "#3FC7EB", "#69CCF0", "armory.power.mana", "#3b82f6"],
    [11, "Druid", "#FF7C0A", "#FF7D0A", "armory.power.mana", "#3b82f6"],
  ])("class %i is %s", (id, name, text, byId, power, powerColor) => {
    expect(className(id)).toBe(name);
    expect(classTextColor(name)).toBe(text);
    expect(classIdColor(id)).toBe(byId);
    expect(powerOfClass(id)).toEqual({ labelKey: power, color: powerColor });
  });

  it("an unknown class: its name, no text colour, the grey id colour, mana", () => {
    expect(classById(10)).toBeUndefined();
    expect(className(10)).toBe("Class 10");
    expect(classTextColor("Class 10")).toBeUndefined();
    expect(classTextColor("death knight")).toBeUndefined();
    expect(classIdColor(10)).toBe("#aaa");
    expect(powerOfClass(10).labelKey).toBe("armory.power.mana");
  });
});

describe("item quality colours", () => {
  it.each([
    [0, "#9d9d9d"],
    [1, "#ffffff"],
    [2, "#1eff00"],
    [3, "#0070dd"],
    [4, "#a335ee"],
    [5, "#ff8000"],
    [6, "#e6cc80"],
    [7, "#00ccff"],
    [8, "#9d9d9d"],
    [-1, "#9d9d9d"],
    [2.5, "#9d9d9d"],
    [undefined, "#9d9d9d"],
    ["4", "#9d9d9d"],
  ])("quality %s is %s", (q, colour) => {
    expect(qualityColor(q)).toBe(colour);
  });
});

describe("equipment slots", () => {
  it("stand on the paper doll in their places", () => {
    expect(PaperDoll.left.map((s) => s.slot)).toEqual([0, 1, 2, 14, 4, 3, 18, 8]);
    expect(PaperDoll.right.map((s) => s.slot)).toEqual([9, 5, 6, 7, 10, 11, 12, 13]);
    expect(PaperDoll.bottom.map((s) => s.slot)).toEqual([15, 16, 17]);
  });

  it.each([
    [14, "Back", "body"],
    [3, "Shirt", "chest"],
    [10, "Ring 1", "finger"],
    [11, "Ring 2", "finger"],
    [17, "Ranged/Relic", "ranged"],
  ])("slot %i is %s with the %s placeholder", (id, label, placeholder) => {
    expect(slotInfo(id)).toEqual({ slot: id, label, placeholder });
  });

  it("no slot 19", () => {
    expect(slotInfo(19)).toBeUndefined();
  });
});
