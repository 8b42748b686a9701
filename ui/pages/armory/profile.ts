// The armory reply as the sheet reads it. The web site may leave out a list or a sub-record for a
// character it has little data on; every such part is read as empty here, so one missing part
// shows as an empty section instead of taking the whole sheet down.

import type { InferOutput } from "valibot";
import type * as R from "../../api/cmsReplies";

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

type ArmoryReply = InferOutput<typeof R.ArmoryReply>;

/**
 * The sheet of an armory reply, as `cmsApi.armory` has read it; parts that were missing or of the
 * wrong shape read as empty.
 */
export function readArmoryProfile(reply: ArmoryReply, requestedName: string): ArmoryProfile {
  const c = reply.character;
  const character: ArmoryCharacter = {
    name: c.name || requestedName,
    level: c.level ?? 0,
    race: c.race ?? 0,
    class: c.class ?? 0,
    gender: c.gender ?? 0,
    online: c.online,
    honorPoints: c.honorPoints ?? 0,
    conquestPoints: c.conquestPoints ?? 0,
    totalKills: c.totalKills ?? 0,
    totaltime: c.totaltime ?? 0,
  };
  const m = reply.mythicPlus;
  const mythicPlus: MythicPlusProfile = {
    dungeons: m.dungeons as MythicDungeon[] | undefined,
    totalRating: m.totalRating ?? null,
    allTimeHighest: m.allTimeHighest ?? 0,
    totalRuns: m.totalRuns ?? 0,
    history: m.history as MythicWeek[],
  };
  return {
    character,
    stats: (reply.stats as ArmoryStats | undefined) ?? null,
    maxPower: reply.maxPower,
    // An entry without its slot or item has no place on the paper doll and no item to link.
    equipment: reply.equipment.filter((e): e is EquipmentEntry => e.slot !== undefined && e.itemEntry !== undefined),
    professions: reply.professions as ProfessionEntry[],
    raidProgress: reply.raidProgress as RaidProgressEntry[],
    mythicPlus,
    collections: {
      mounts: reply.collections.mounts as CollectionEntry[],
      companions: reply.collections.companions as CollectionEntry[],
    },
    reputations: reply.reputations as ReputationEntry[],
  };
}
