// GET /launcher_api/items/{id}/sources: where an item comes from (empty list when unknown).
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/items/:id/sources";

export function handle(req, res, ctx, params) {
  return sendJson(res, 200, { sources: ctx.data.transmog?.sources?.[params.id] ?? [] });
}
