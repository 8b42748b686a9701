// The armory reply as the sheet reads it. The web site may leave out a list or a sub-record for a
// character it has little data on; every such part is read as empty here, so one missing part
// shows as an empty section instead of taking the whole sheet down.

import type { ArmoryReply as Reply } from "../../api/cmsTypes";
import { entriesWith, type With } from "../common/entriesWith";

/** The character as the sheet shows it: every field present, a number the site left out read as 0. */
export type ArmoryCharacter = { [K in keyof Reply["character"]]-?: Exclude<Reply["character"][K], undefined> };

export type ArmoryStats = NonNullable<Reply["stats"]>;

/** An equipment entry with the slot and the item that place it on the paper doll. */
export type EquipmentEntry = With<Reply["equipment"][number], "slot" | "itemEntry">;

export type ProfessionEntry = Reply["professions"][number];

export type RaidProgressEntry = Reply["raidProgress"][number];

/** The Mythic+ part with its counts present (0 when the site sent none); a rating not sent is null. */
export type MythicPlusProfile = Omit<Reply["mythicPlus"], "totalRating" | "allTimeHighest" | "totalRuns"> & {
  totalRating?: number | null;
  allTimeHighest: number;
  totalRuns: number;
};

export type Collections = Reply["collections"];

export type CollectionEntry = Collections["mounts"][number];

export type ReputationEntry = Reply["reputations"][number];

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

/**
 * The sheet of an armory reply, as `cmsApi.armory` has read it; parts that were missing or of the
 * wrong shape read as empty.
 */
export function readArmoryProfile(reply: Reply, requestedName: string): ArmoryProfile {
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
    dungeons: m.dungeons,
    totalRating: m.totalRating ?? null,
    allTimeHighest: m.allTimeHighest ?? 0,
    totalRuns: m.totalRuns ?? 0,
    history: m.history,
  };
  return {
    character,
    stats: reply.stats ?? null,
    maxPower: reply.maxPower,
    // An entry without its slot or item has no place on the paper doll and no item to link.
    equipment: entriesWith(reply.equipment, "slot", "itemEntry"),
    professions: reply.professions,
    raidProgress: reply.raidProgress,
    mythicPlus,
    collections: reply.collections,
    reputations: reply.reputations,
  };
}
