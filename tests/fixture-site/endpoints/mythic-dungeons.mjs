// GET /launcher_api/mythic/dungeons: the dungeons of the Mythic+ season with their time limits.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/mythic/dungeons";

export function handle(req, res, ctx) {
  return sendJson(res, 200, { dungeons: ctx.data.mythic?.dungeons ?? [] });
}
