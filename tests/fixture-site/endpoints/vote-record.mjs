// POST /launcher_api/vote/{siteId}/record: records a vote and awards the site's points, or answers
// {ok: false, error: "cooldown", nextVoteMs} while the site's cooldown for the account runs
// (cooldownAtStartMs starts one when the site is first asked); 404 unknown site; 401.
import { pointsOf } from "../lib/community.mjs";
import { sendJson } from "../lib/site.mjs";

export const method = "POST";
export const path = "/launcher_api/vote/:siteId/record";

const nextVote = new Map(); // "account/site" -> time (ms) from which the site may be voted again

export function handle(req, res, ctx, params) {
  const account = ctx.sessionAccount(req);
  if (!account) return sendJson(res, 401, { error: "unauthorized" });
  const site = (ctx.data.voteSites ?? []).find((s) => String(s.id) === params.siteId);
  if (!site) return sendJson(res, 404, { error: "not_found" });
  const key = `${account.username}/${site.id}`;
  const now = Date.now();
  if (!nextVote.has(key) && site.cooldownAtStartMs) nextVote.set(key, now + site.cooldownAtStartMs);
  const until = nextVote.get(key) ?? 0;
  if (until > now) return sendJson(res, 200, { ok: false, error: "cooldown", nextVoteMs: until - now });
  nextVote.set(key, now + site.cooldownHours * 3_600_000);
  const points = pointsOf(ctx, account);
  points.vote_points += site.pointsReward;
  points.total_votes += 1;
  return sendJson(res, 200, { ok: true, pointsAwarded: site.pointsReward });
}
