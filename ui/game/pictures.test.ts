import { describe, expect, it } from "vitest";
import {
  classBadgeUrl,
  classIconUrl,
  factionIconUrl,
  gameIconUrl,
  itemPageUrl,
  raceBadgeUrl,
  racePortraitUrl,
  slotPlaceholderUrl,
  spellPageUrl,
} from "./pictures";

describe("picture addresses", () => {
  it("the death knight icon carries its blank percent-encoded", () => {
    expect(classIconUrl("Death Knight")).toBe("/icons/class/death%20knight.png");
    expect(classBadgeUrl("Death Knight")).toBe("/classes/deathknight.svg");
  });

  it.each([
    ["Warrior", "/icons/class/warrior.png", "/classes/warrior.svg"],
    ["Druid", "/icons/class/druid.png", "/classes/druid.svg"],
    ["Monk", undefined, undefined],
    [undefined, undefined, undefined],
  ])("class %s", (name, icon, badge) => {
    expect(classIconUrl(name)).toBe(icon);
    expect(classBadgeUrl(name)).toBe(badge);
  });

  it.each([
    ["Night Elf", true, "/icons/race/nightelf-female.webp", "/races/nightelf.svg"],
    ["Blood Elf", false, "/icons/race/bloodelf-male.webp", "/races/bloodelf.svg"],
    ["Worgen", false, "/icons/race/worgen-male.webp", "/races/worgen.svg"],
    ["Race 99", true, undefined, undefined],
    ["nightelf", true, undefined, undefined],
  ])("race %s (female %s)", (name, female, portrait, badge) => {
    expect(racePortraitUrl(name, female)).toBe(portrait);
    expect(raceBadgeUrl(name)).toBe(badge);
  });

  it.each([
    ["Horde", "/icons/faction/horde.png"],
    ["Alliance", "/icons/faction/alliance.png"],
    ["horde", "/icons/faction/alliance.png"],
    ["", "/icons/faction/alliance.png"],
  ])("faction %s", (faction, url) => {
    expect(factionIconUrl(faction)).toBe(url);
  });

  it.each([
    [0, "/icons/character/head.gif"],
    [14, "/icons/character/body.gif"],
    [3, "/icons/character/chest.gif"],
    [10, "/icons/character/finger.gif"],
    [11, "/icons/character/finger.gif"],
    [16, "/icons/character/offhand.gif"],
    [19, undefined],
  ])("slot %i placeholder", (slotId, url) => {
    expect(slotPlaceholderUrl(slotId)).toBe(url);
  });

  it("game icons and item-database pages", () => {
    expect(gameIconUrl("inv_misc_pocketwatch_01")).toMatch(
      /\/images\/wow\/icons\/large\/inv_misc_pocketwatch_01\.jpg$/,
    );
    expect(gameIconUrl("")).toBeUndefined();
    expect(itemPageUrl(52)).toMatch(/^https:\/\/[^/]+\/cata\/item=52$/);
    expect(spellPageUrl(458)).toMatch(/^https:\/\/[^/]+\/cata\/spell=458$/);
  });
});
