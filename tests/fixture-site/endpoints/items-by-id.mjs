// GET /launcher_api/items/{entry}: {iconUrl} of an item (data.items; null without an icon),
// 404 for an unknown item, or 401.
import { iconUrl } from "../lib/community.mjs";
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/items/:entry";

export function handle(req, res, ctx, params) {
  if (!ctx.sessionAccount(req)) return sendJson(res, 401, { error: "unauthorized" });
  const item = ctx.data.items?.[params.entry];
  if (!item) return sendJson(res, 404, { error: "not_found" });
  return sendJson(res, 200, {
    entry: Number(params.entry),
    name: item.name,
    quality: item.quality,
    iconUrl: iconUrl(req, item.icon),
  });
}
