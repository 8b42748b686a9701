// GET /launcher_api/mythic/season: the current Mythic+ season.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/mythic/season";

export function handle(req, res, ctx) {
  return sendJson(res, 200, { season: ctx.data.mythic?.season ?? null });
}
