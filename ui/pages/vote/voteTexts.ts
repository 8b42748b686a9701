// The vote page's message for a vote reply.

import type { VoteRecordResult } from "../../api/cmsTypes";
import type { Translate } from "../../i18n/useTranslate";

/** The schema-qualified table an administrator fills with vote sites. */
export const VOTE_SITES_TABLE = "brisvale_cms.vote_sites";

export type VoteMessage = { kind: "success"; text: string } | { kind: "error"; text: string };

export function voteMessage(reply: Partial<VoteRecordResult> | null | undefined, t: Translate): VoteMessage {
  const r = reply ?? {};
  if (r.ok === true) return { kind: "success", text: t("vote.success", { points: r.pointsAwarded ?? 0 }) };
  if (r.error === "cooldown" && typeof r.nextVoteMs === "number" && r.nextVoteMs !== 0) {
    return { kind: "error", text: t("vote.cooldown", { hours: Math.ceil(r.nextVoteMs / 3_600_000) }) };
  }
  return { kind: "error", text: typeof r.error === "string" && r.error !== "" ? r.error : t("vote.failed") };
}
