// GET /launcher_api/arena/{bracket}/leaderboard: the teams of a bracket (2v2, 3v3); 404 otherwise.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/arena/:bracket/leaderboard";

export function handle(req, res, ctx, params) {
  const teams = ctx.data.arena?.[params.bracket];
  if (!teams) return sendJson(res, 404, { error: "unknown_bracket" });
  return sendJson(res, 200, { teams });
}
