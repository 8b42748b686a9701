// GET /launcher_api/items/tooltip?id={entry}: {html} of an item's tooltip; an unknown item
// answers {html: ""} (the site has nothing to show), or 401.
import { tooltipHtml } from "../lib/community.mjs";
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/items/tooltip";

export function handle(req, res, ctx) {
  if (!ctx.sessionAccount(req)) return sendJson(res, 401, { error: "unauthorized" });
  const id = new URL(req.url, "http://127.0.0.1").searchParams.get("id") ?? "";
  const item = ctx.data.items?.[id];
  return sendJson(res, 200, { id: Number(id), html: item ? tooltipHtml(id, item) : "" });
}
