// GET /launcher_api/shop: {categories, items} (data.shop); pictures point back at this site.
import { loopbackUrl } from "../lib/community.mjs";
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/shop";

export function handle(req, res, ctx) {
  if (!ctx.sessionAccount(req)) return sendJson(res, 401, { error: "unauthorized" });
  const shop = ctx.data.shop ?? { categories: [], items: [] };
  const items = shop.items.map(({ failDelivery, ...item }) => ({ ...item, imageUrl: loopbackUrl(req, item.imageUrl) }));
  return sendJson(res, 200, { categories: shop.categories, items });
}
