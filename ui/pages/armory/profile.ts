// The armory reply as the sheet reads it. The web site may leave out a list or a sub-record for a
// character it has little data on; every such part is read as empty here, so one missing part
// shows as an empty section instead of taking the whole sheet down.

export interface ArmoryCharacter {
  name: string;
  level: number;
  race: number;
  class: number;
  gender: number;
  online: boolean;
  honorPoints: number;
  conquestPoints: number;
  totalKills: number;
  totaltime: number;
}

export interface ArmoryStats {
  maxHealth: number;
  strength: number;
  agility: number;
  stamina: number;
  intellect: number;
  spirit: number;
  armor: number;
  attackPower: number;
  spellPower: number;
  critPct: number | string;
  resilience: number;
}

export interface EquipmentEntry {
  slot: number;
  itemEntry: number;
  name: string;
  quality: number;
}

export interface ProfessionEntry {
  name: string;
  value: number;
  max: number;
}

export interface RaidProgressEntry {
  raidName: string;
  image?: string;
  normalKills: number;
  heroicKills: number;
  totalBosses: number;
}

export interface MythicDungeon {
  mapId: number;
  mapName: string;
  bestKeyLevel: number;
  bestScore: number;
  bestTimeMs: number;
  timeLimitMs: number;
  inTime: boolean;
}

export interface MythicWeek {
  week: number;
  highestKey: number;
  runs: number;
}

export interface MythicPlusProfile {
  dungeons?: MythicDungeon[];
  totalRating?: number | null;
  allTimeHighest: number;
  totalRuns: number;
  history: MythicWeek[];
}

export interface CollectionEntry {
  spellId: number;
  name: string;
  icon: string;
}

export interface Collections {
  mounts: CollectionEntry[];
  companions: CollectionEntry[];
}

export interface ReputationEntry {
  id: number;
  name: string;
  standingName: string;
  standingColor: string;
  expansion?: number;
  expansionLabel?: string;
}

export interface ArmoryProfile {
  character: ArmoryCharacter;
  stats: ArmoryStats | null;
  maxPower?: number;
  equipment: EquipmentEntry[];
  professions: ProfessionEntry[];
  raidProgress: RaidProgressEntry[];
  mythicPlus: MythicPlusProfile;
  collections: Collections;
  reputations: ReputationEntry[];
}

type Rec = Record<string, unknown>;

const isRecord = (v: unknown): v is Rec => typeof v === "object" && v !== null && !Array.isArray(v);
const records = <T>(v: unknown): T[] => (Array.isArray(v) ? (v.filter(isRecord) as T[]) : []);
const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** Reads a reply of the armory request; parts that are missing or of the wrong shape read as empty. */
export function readArmoryProfile(reply: unknown, requestedName: string): ArmoryProfile {
  const raw = isRecord(reply) ? reply : {};
  const c = isRecord(raw.character) ? raw.character : {};
  const character: ArmoryCharacter = {
    name: typeof c.name === "string" && c.name !== "" ? c.name : requestedName,
    level: num(c.level),
    race: num(c.race),
    class: num(c.class),
    gender: num(c.gender),
    online: c.online === true,
    honorPoints: num(c.honorPoints),
    conquestPoints: num(c.conquestPoints),
    totalKills: num(c.totalKills),
    totaltime: num(c.totaltime),
  };
  const m = isRecord(raw.mythicPlus) ? raw.mythicPlus : {};
  const mythicPlus: MythicPlusProfile = {
    dungeons: Array.isArray(m.dungeons) ? records<MythicDungeon>(m.dungeons) : undefined,
    totalRating: typeof m.totalRating === "number" ? m.totalRating : null,
    allTimeHighest: num(m.allTimeHighest),
    totalRuns: num(m.totalRuns),
    history: records<MythicWeek>(m.history),
  };
  const col = isRecord(raw.collections) ? raw.collections : {};
  return {
    character,
    stats: isRecord(raw.stats) ? (raw.stats as unknown as ArmoryStats) : null,
    maxPower: typeof raw.maxPower === "number" ? raw.maxPower : undefined,
    // An entry without its slot or item has no place on the paper doll and no item to link.
    equipment: records<EquipmentEntry>(raw.equipment).filter(
      (e) => typeof e.slot === "number" && typeof e.itemEntry === "number",
    ),
    professions: records<ProfessionEntry>(raw.professions),
    raidProgress: records<RaidProgressEntry>(raw.raidProgress),
    mythicPlus,
    collections: { mounts: records<CollectionEntry>(col.mounts), companions: records<CollectionEntry>(col.companions) },
    reputations: records<ReputationEntry>(raw.reputations),
  };
}
