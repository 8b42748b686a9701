// GET /launcher_api/account/wishlist: the account's wishlist items, or 401.
import { sendJson } from "../lib/site.mjs";
import { catalogue, itemSummary, wishlistOf } from "../lib/transmog.mjs";

export const method = "GET";
export const path = "/launcher_api/account/wishlist";

export function handle(req, res, ctx) {
  const account = ctx.sessionAccount(req);
  if (!account) return sendJson(res, 401, { error: "unauthorized" });
  const items = wishlistOf(ctx, account)
    .map((id) => catalogue(ctx).find((i) => i.id === id))
    .filter(Boolean)
    .map((item) => itemSummary(req, item));
  return sendJson(res, 200, { items });
}
