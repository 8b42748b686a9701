// GET /launcher_api/armory/{name}: the public sheet of a character (data.armory), 404 for an
// unknown or hidden name (data.armoryHidden), or 401. Raid pictures point back at this site.
import { loopbackUrl } from "../lib/community.mjs";
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/armory/:name";

export function handle(req, res, ctx, params) {
  if (!ctx.sessionAccount(req)) return sendJson(res, 401, { error: "unauthorized" });
  const profile = ctx.data.armory?.[params.name];
  if (!profile || (ctx.data.armoryHidden ?? []).includes(params.name)) {
    return sendJson(res, 404, { error: "character_not_found" });
  }
  const items = ctx.data.items ?? {};
  const reply = structuredClone(profile);
  if (Array.isArray(reply.equipment)) {
    reply.equipment = reply.equipment.map((e) => ({
      slot: e.slot,
      itemEntry: Number(e.itemEntry),
      name: items[e.itemEntry]?.name ?? "",
      quality: items[e.itemEntry]?.quality ?? 0,
    }));
  }
  for (const raid of reply.raidProgress ?? []) raid.image = loopbackUrl(req, raid.image);
  return sendJson(res, 200, reply);
}
