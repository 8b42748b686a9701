// GET /launcher_api/account/points: the account's vote and donation points, or 401.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/account/points";

export function handle(req, res, ctx) {
  const account = ctx.sessionAccount(req);
  if (!account) return sendJson(res, 401, { error: "unauthorized" });
  return sendJson(res, 200, account.points ?? { vote_points: 140, donation_points: 25, total_votes: 37 });
}
