// POST /launcher_api/account/wishlist {itemId}: adds an item (once); 400 for an unknown item, 401.
import { jsonBody, sendJson } from "../lib/site.mjs";
import { catalogue, wishlistOf } from "../lib/transmog.mjs";

export const method = "POST";
export const path = "/launcher_api/account/wishlist";

export function handle(req, res, ctx) {
  const account = ctx.sessionAccount(req);
  if (!account) return sendJson(res, 401, { error: "unauthorized" });
  const itemId = jsonBody(req)?.itemId;
  if (!catalogue(ctx).some((i) => i.id === itemId)) return sendJson(res, 400, { error: "unknown_item" });
  const list = wishlistOf(ctx, account);
  if (!list.includes(itemId)) list.push(itemId);
  return sendJson(res, 200, { ok: true });
}
