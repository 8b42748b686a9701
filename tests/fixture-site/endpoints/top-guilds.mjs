// GET /launcher_api/top-guilds: the top guilds in rank order.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/top-guilds";

export function handle(req, res, ctx) {
  return sendJson(res, 200, { guilds: ctx.data.topGuilds ?? [] });
}
