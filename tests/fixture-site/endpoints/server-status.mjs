// GET /launcher_api/server-status: the realm's state, population, uptime and faction balance.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/server-status";

export function handle(req, res, ctx) {
  return sendJson(res, 200, ctx.data.serverStatus);
}
