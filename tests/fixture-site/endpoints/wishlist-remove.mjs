// POST /launcher_api/account/wishlist/remove {itemId}: removes an item (a missing one is fine), or 401.
import { jsonBody, sendJson } from "../lib/site.mjs";
import { wishlistOf } from "../lib/transmog.mjs";

export const method = "POST";
export const path = "/launcher_api/account/wishlist/remove";

export function handle(req, res, ctx) {
  const account = ctx.sessionAccount(req);
  if (!account) return sendJson(res, 401, { error: "unauthorized" });
  const itemId = jsonBody(req)?.itemId;
  const list = wishlistOf(ctx, account);
  const at = list.indexOf(itemId);
  if (at >= 0) list.splice(at, 1);
  return sendJson(res, 200, { ok: true });
}
