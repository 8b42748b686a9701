// GET /launcher_api/mythic/leaderboard: the season's best runs.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/mythic/leaderboard";

export function handle(req, res, ctx) {
  return sendJson(res, 200, { runs: ctx.data.mythic?.runs ?? [] });
}
