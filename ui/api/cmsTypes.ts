// Web API replies as the pages see them: the output of the shape check in cmsReplies.ts, so a
// field the site may leave out or send oddly is optional here too.

import type * as v from "valibot";
import type * as R from "./cmsReplies";

export type MeInfo = v.InferOutput<typeof R.MeInfo> & { username: string };
export type AdminSettingsReply = v.InferOutput<typeof R.AdminSettingsReply>;
export type SessionsReply = v.InferOutput<typeof R.SessionsReply>;
export type ExpansionInfo = v.InferOutput<typeof R.ExpansionInfo>;
export type AccountPoints = v.InferOutput<typeof R.AccountPoints>;
export type PulseEvent = v.InferOutput<typeof R.PulseEvent>;
export type NewsEntry = v.InferOutput<typeof R.NewsEntry>;
export type ServerStatus = v.InferOutput<typeof R.ServerStatus>;
export type MythicAffixesReply = v.InferOutput<typeof R.MythicAffixesReply>;

/** One entry of a list field of a reply. */
type EntryOf<L extends readonly unknown[]> = L[number];

export type ChangelogEntry = EntryOf<v.InferOutput<typeof R.ChangelogReply>["changelog"]>;
export type VoteSite = EntryOf<v.InferOutput<typeof R.VoteSitesReply>["sites"]>;
export type VoteRecordResult = v.InferOutput<typeof R.VoteRecordResult>;
type ShopCatalog = v.InferOutput<typeof R.ShopReply>;
export type ShopCategory = EntryOf<ShopCatalog["categories"]>;
export type ShopItem = EntryOf<ShopCatalog["items"]>;
export type CharacterSummary = v.InferOutput<typeof R.CharacterSummary>;
export type ArmoryReply = v.InferOutput<typeof R.ArmoryReply>;
export type ItemSummary = EntryOf<v.InferOutput<typeof R.ItemsReply>["items"]>;
export type ItemSource = EntryOf<v.InferOutput<typeof R.ItemSourcesReply>["sources"]>;
export type MythicSeason = NonNullable<v.InferOutput<typeof R.MythicSeasonReply>["season"]>;
export type MythicRun = EntryOf<v.InferOutput<typeof R.MythicLeaderboardReply>["runs"]>;
export type RunMember = EntryOf<NonNullable<MythicRun["members"]>>;
export type MythicDungeon = EntryOf<v.InferOutput<typeof R.MythicDungeonsReply>["dungeons"]>;
export type RaidTier = EntryOf<v.InferOutput<typeof R.RaidsReply>["raids"]>;
export type RaidBoss = EntryOf<RaidTier["bosses"]>;
export type ArenaTeam = EntryOf<v.InferOutput<typeof R.ArenaReply>["teams"]>;
export type TopGuild = EntryOf<v.InferOutput<typeof R.TopGuildsReply>["guilds"]>;
export type AddonsReply = v.InferOutput<typeof R.AddonsReply>;

export interface AffixRotationEntry {
  /** Null when the site sent the affix by name only. */
  id: number | null;
  name: string | null;
  icon: string;
  description: string;
}

export interface AffixRotation {
  week: string;
  rotation: AffixRotationEntry[];
}
