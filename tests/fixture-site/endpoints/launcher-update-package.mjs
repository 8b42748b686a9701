// GET /launcher-updates/packages/{version}/brisvale-launcher: the offered package's bytes, with
// its Content-Length; 404 for another version.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher-updates/packages/:version/brisvale-launcher";

export function handle(req, res, ctx, params) {
  const offer = ctx.update;
  if (!offer || offer.version !== params.version) return sendJson(res, 404, { error: "not_found" });
  res.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": offer.bytes.length });
  res.end(offer.bytes);
}
