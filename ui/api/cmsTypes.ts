// Web API replies as the pages see them: the output of the shape check in cmsReplies.ts, so a
// field the site may leave out or send oddly is optional here too.

import type * as v from "valibot";
import type * as R from "./cmsReplies";

export type AnyRecord = Record<string, unknown>;

export type MeInfo = v.InferOutput<typeof R.MeInfo> & { username: string };
export type AdminSettingsReply = v.InferOutput<typeof R.AdminSettingsReply>;
export type SessionsReply = v.InferOutput<typeof R.SessionsReply>;
export type ExpansionInfo = v.InferOutput<typeof R.ExpansionInfo>;
export type AccountPoints = v.InferOutput<typeof R.AccountPoints>;
export type PulseEvent = v.InferOutput<typeof R.PulseEvent>;
export type NewsEntry = v.InferOutput<typeof R.NewsEntry>;
export type ServerStatus = v.InferOutput<typeof R.ServerStatus>;
export type MythicAffixesReply = v.InferOutput<typeof R.MythicAffixesReply>;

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
