// GET /launcher_api/items/search?q=: catalogue items whose name holds q (any letter case, trimmed).
import { sendJson } from "../lib/site.mjs";
import { catalogue, itemSummary } from "../lib/transmog.mjs";

export const method = "GET";
export const path = "/launcher_api/items/search";

export function handle(req, res, ctx) {
  const q = (new URL(req.url, "http://127.0.0.1").searchParams.get("q") ?? "").trim().toLowerCase();
  const items =
    q.length < 2
      ? []
      : catalogue(ctx)
          .filter((i) => i.name.toLowerCase().includes(q))
          .map((i) => itemSummary(req, i));
  return sendJson(res, 200, { items });
}
