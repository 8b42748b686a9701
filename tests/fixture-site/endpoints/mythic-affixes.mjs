// GET /launcher_api/mythic/affixes: this week's three affix ids, started on this week's Monday.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/mythic/affixes";

function mondayUtc(now) {
  const day = new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate()));
  day.setUTCDate(day.getUTCDate() - ((day.getUTCDay() + 6) % 7));
  return day.toISOString().slice(0, 10) + " 00:00:00";
}

export function handle(req, res, ctx) {
  return sendJson(res, 200, { active_ids: ctx.data.mythic?.affixIds ?? [], start_time: mondayUtc(new Date()) });
}
