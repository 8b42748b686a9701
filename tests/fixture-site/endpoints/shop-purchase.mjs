// POST /launcher_api/shop/purchase {itemId, characterName, method}: buys one item for one of the
// account's characters and takes the price from the account's points. Refusals, checked in this
// order: 400 bad_request (unknown item or method), 404 character_not_found (not the account's),
// 409 character_online (item needs the character offline), 402 insufficient_vp / insufficient_dp,
// 502 "delivery_failed: SOAP delivery failed: {reason}" as plain text (items with failDelivery).
import { pointsOf } from "../lib/community.mjs";
import { jsonBody, sendJson } from "../lib/site.mjs";

export const method = "POST";
export const path = "/launcher_api/shop/purchase";

export function handle(req, res, ctx) {
  const account = ctx.sessionAccount(req);
  if (!account) return sendJson(res, 401, { error: "unauthorized" });
  const body = jsonBody(req) ?? {};
  const item = (ctx.data.shop?.items ?? []).find((i) => i.id === body.itemId);
  if (!item || (body.method !== "vp" && body.method !== "dp") || item.deliverable === false) {
    return sendJson(res, 400, { error: "bad_request" });
  }
  const character = (ctx.data.characters?.[account.username] ?? []).find((c) => c.name === body.characterName);
  if (!character) return sendJson(res, 404, { error: "character_not_found" });
  if (character.online && item.requireOffline) return sendJson(res, 409, { error: "character_online" });
  const points = pointsOf(ctx, account);
  const price = body.method === "vp" ? item.priceVp : item.priceDp;
  const balance = body.method === "vp" ? "vote_points" : "donation_points";
  if (points[balance] < price)
    return sendJson(res, 402, { error: body.method === "vp" ? "insufficient_vp" : "insufficient_dp" });
  if (item.failDelivery) {
    res.writeHead(502, { "Content-Type": "text/plain; charset=utf-8" });
    return res.end(`delivery_failed: SOAP delivery failed: ${item.failDelivery}`);
  }
  points[balance] -= price;
  return sendJson(res, 200, { ok: true, itemId: item.id, characterName: character.name, method: body.method });
}
