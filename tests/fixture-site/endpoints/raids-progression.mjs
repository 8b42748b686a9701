// GET /launcher_api/raids/progression: boss kills per raid and the realm's content patch.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/raids/progression";

export function handle(req, res, ctx) {
  return sendJson(res, 200, ctx.data.raids ?? { raids: [] });
}
