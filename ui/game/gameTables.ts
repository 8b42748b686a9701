// The game's fixed tables as the community pages show them: races, classes (with their two colour
// palettes), factions, power types, item qualities and the equipment slots of the paper doll.

export type Faction = "Alliance" | "Horde";

export interface RaceInfo {
  id: number;
  name: string;
  stem: string;
  faction: Faction;
}

export const Races: readonly RaceInfo[] = [
  { id: 1, name: "Human", stem: "human", faction: "Alliance" },
  { id: 2, name: "Orc", stem: "orc", faction: "Horde" },
  { id: 3, name: "Dwarf", stem: "dwarf", faction: "Alliance" },
  { id: 4, name: "Night Elf", stem: "nightelf", faction: "Alliance" },
  { id: 5, name: "Undead", stem: "undead", faction: "Horde" },
  { id: 6, name: "Tauren", stem: "tauren", faction: "Horde" },
  { id: 7, name: "Gnome", stem: "gnome", faction: "Alliance" },
  { id: 8, name: "Troll", stem: "troll", faction: "Horde" },
  { id: 9, name: "Goblin", stem: "goblin", faction: "Horde" },
  { id: 10, name: "Blood Elf", stem: "bloodelf", faction: "Horde" },
  { id: 11, name: "Draenei", stem: "draenei", faction: "Alliance" },
  { id: 22, name: "Worgen", stem: "worgen", faction: "Alliance" },
];

export interface ClassInfo {
  id: number;
  name: string;
  badgeStem: string;
  iconName: string;
  /** Colour of names on character cards and the PvP board, keyed by class name. */
  textColor: string;
  /** Colour of group members on the Mythic+ board and class names in tooltips, keyed by id. */
  idColor: string;
}

// There is no class 10.
export const Classes: readonly ClassInfo[] = [
  { id: 1, name: "Warrior", badgeStem: "warrior", iconName: "warrior", textColor: "#C69B6D", idColor: "#C79C6E" },
  { id: 2, name: "Paladin", badgeStem: "paladin", iconName: "paladin", textColor: "#F48CBA", idColor: "#F58CBA" },
  { id: 3, name: "Hunter", badgeStem: "hunter", iconName: "hunter", textColor: "#AAD372", idColor: "#ABD473" },
  { id: 4, name: "Rogue", badgeStem: "rogue", iconName: "rogue", textColor: "#FFF468", idColor: "#FFF569" },
  { id: 5, name: "Priest", badgeStem: "priest", iconName: "priest", textColor: "#FFFFFF", idColor: "#FFFFFF" },
  {
    id: 6,
    name: "Death Knight",
    badgeStem: "deathknight",
    iconName: "death knight",
    textColor: "#C41E3A",
    idColor: "#C41F3B",
  },
  { id: 7, name: "Shaman", badgeStem: "shaman", iconName: "shaman", textColor: "#0070DD", idColor: "#0070DE" },
  { id: 8, name: "Mage", badgeStem: "mage", iconName: "mage", textColor: "#3FC7EB", idColor: "#69CCF0" },
  { id: 9, name: "Warlock", badgeStem: "warlock", iconName: "warlock", textColor: "#8788EE", idColor: "#9482C9" },
  { id: 11, name: "Druid", badgeStem: "druid", iconName: "druid", textColor: "#FF7C0A", idColor: "#FF7D0A" },
];

const ALLIANCE_RACE_IDS = new Set([1, 3, 4, 7, 11, 22]);

export function raceById(id: number): RaceInfo | undefined {
  return Races.find((r) => r.id === id);
}

export function raceByName(name: string | null | undefined): RaceInfo | undefined {
  return Races.find((r) => r.name === name);
}

/** The race's name, or "Race {id}" for an id outside the table. */
export function raceName(id: number): string {
  return raceById(id)?.name ?? `Race ${id}`;
}

/** Alliance for the six Alliance races; every other id, known or not, is Horde. */
export function factionOfRace(id: number): Faction {
  return ALLIANCE_RACE_IDS.has(id) ? "Alliance" : "Horde";
}

export function classById(id: number): ClassInfo | undefined {
  return Classes.find((c) => c.id === id);
}

export function classByName(name: string | null | undefined): ClassInfo | undefined {
  return Classes.find((c) => c.name === name);
}

/** The class's name, or "Class {id}" for an id outside the table. */
export function className(id: number): string {
  return classById(id)?.name ?? `Class ${id}`;
}

/** Text colour of a class name (cards, PvP board); none for a name outside the table. */
export function classTextColor(name: string | null | undefined): string | undefined {
  return classByName(name)?.textColor;
}

/** Colour of a class id (Mythic+ board, tooltips); "#aaa" for an id outside the table or none. */
export function classIdColor(id: number | undefined): string {
  return (id === undefined ? undefined : classById(id)?.idColor) ?? "#aaa";
}

export const FactionColors: Record<Faction, string> = { Alliance: "#4a90e2", Horde: "#c41e3a" };

export type PowerKey = "armory.power.rage" | "armory.power.energy" | "armory.power.runic" | "armory.power.mana";

export interface PowerType {
  labelKey: PowerKey;
  color: string;
}

/** The power a class fights with: warriors rage, rogues energy, death knights runic power, the rest mana. */
export function powerOfClass(classId: number): PowerType {
  switch (classId) {
    case 1:
      return { labelKey: "armory.power.rage", color: "#c41f3b" };
    case 4:
      return { labelKey: "armory.power.energy", color: "#fff569" };
    case 6:
      return { labelKey: "armory.power.runic", color: "#00b4ff" };
    default:
      return { labelKey: "armory.power.mana", color: "#3b82f6" };
  }
}

const QUALITY_COLORS = ["#9d9d9d", "#ffffff", "#1eff00", "#0070dd", "#a335ee", "#ff8000", "#e6cc80", "#00ccff"];

/** Border and text colour of an item quality; poor grey for anything outside 0-7. */
export function qualityColor(quality: unknown): string {
  return typeof quality === "number" && Number.isInteger(quality) && quality >= 0 && quality < QUALITY_COLORS.length
    ? QUALITY_COLORS[quality]
    : QUALITY_COLORS[0];
}

export interface SlotInfo {
  slot: number;
  label: string;
  placeholder: string;
}

const slot = (n: number, label: string, placeholder: string): SlotInfo => ({ slot: n, label, placeholder });

/** Paper-doll columns, top to bottom, and the weapon row, left to right. */
export const PaperDoll: { left: readonly SlotInfo[]; right: readonly SlotInfo[]; bottom: readonly SlotInfo[] } = {
  left: [
    slot(0, "Head", "head"),
    slot(1, "Neck", "neck"),
    slot(2, "Shoulders", "shoulders"),
    slot(14, "Back", "body"),
    slot(4, "Chest", "chest"),
    slot(3, "Shirt", "chest"),
    slot(18, "Tabard", "tabard"),
    slot(8, "Wrists", "wrists"),
  ],
  right: [
    slot(9, "Hands", "hands"),
    slot(5, "Waist", "waist"),
    slot(6, "Legs", "legs"),
    slot(7, "Feet", "feet"),
    slot(10, "Ring 1", "finger"),
    slot(11, "Ring 2", "finger"),
    slot(12, "Trinket 1", "trinket"),
    slot(13, "Trinket 2", "trinket"),
  ],
  bottom: [slot(15, "Main Hand", "mainhand"), slot(16, "Off Hand", "offhand"), slot(17, "Ranged/Relic", "ranged")],
};

const ALL_SLOTS = [...PaperDoll.left, ...PaperDoll.right, ...PaperDoll.bottom];

export function slotInfo(slotId: number): SlotInfo | undefined {
  return ALL_SLOTS.find((s) => s.slot === slotId);
}
