// Picture and link addresses built from the game tables. Each function gives no address for a
// name outside its table.

import { classByName, raceByName, slotInfo } from "./gameTables";
import { gameIconOrigin, itemDatabaseOrigin } from "./outsideSites";

export function gameIconUrl(name: string | null | undefined): string | undefined {
  if (!name) return undefined;
  return `${gameIconOrigin()}/images/wow/icons/large/${name}.jpg`;
}

export function classBadgeUrl(className: string | null | undefined): string | undefined {
  const info = classByName(className);
  return info ? `/classes/${info.badgeStem}.svg` : undefined;
}

/** The class icon; "death knight.png" carries its blank percent-encoded. */
export function classIconUrl(className: string | null | undefined): string | undefined {
  const info = classByName(className);
  return info ? `/icons/class/${encodeURIComponent(info.iconName)}.png` : undefined;
}

export function raceBadgeUrl(raceName: string | null | undefined): string | undefined {
  const info = raceByName(raceName);
  return info ? `/races/${info.stem}.svg` : undefined;
}

export function racePortraitUrl(raceName: string | null | undefined, female: boolean): string | undefined {
  const info = raceByName(raceName);
  return info ? `/icons/race/${info.stem}-${female ? "female" : "male"}.webp` : undefined;
}

export function factionIconUrl(faction: string | null | undefined): string {
  return faction === "Horde" ? "/icons/faction/horde.png" : "/icons/faction/alliance.png";
}

export function slotPlaceholderUrl(slotId: number): string | undefined {
  const info = slotInfo(slotId);
  return info ? `/icons/character/${info.placeholder}.gif` : undefined;
}

export function itemPageUrl(itemId: number | string): string {
  return `${itemDatabaseOrigin()}/cata/item=${itemId}`;
}

export function spellPageUrl(spellId: number | string): string {
  return `${itemDatabaseOrigin()}/cata/spell=${spellId}`;
}

/** Game-icon names of the account totals and the arena brackets. */
export const GameIcons = {
  honorAlliance: "pvpcurrency-honor-alliance",
  honorHorde: "pvpcurrency-honor-horde",
  conquestAlliance: "pvpcurrency-conquest-alliance",
  conquestHorde: "pvpcurrency-conquest-horde",
  honorableKills: "achievement_pvp_a_08",
  timePlayed: "inv_misc_pocketwatch_01",
  arena2v2: "achievement_arena_2v2_7",
  arena3v3: "achievement_arena_3v3_7",
} as const;
