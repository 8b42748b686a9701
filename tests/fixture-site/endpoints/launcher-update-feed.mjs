// GET /launcher-updates/latest.json: the update feed {version, notes, pub_date, platforms:
// {"linux-x86_64": {url, signature}}} for the offer set through /__fixture/update; 404 without one.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher-updates/latest.json";

export function handle(req, res, ctx) {
  const offer = ctx.update;
  if (!offer) return sendJson(res, 404, { error: "not_found" });
  const origin = `http://${req.headers.host}`;
  return sendJson(res, 200, {
    version: offer.version,
    notes: offer.notes,
    pub_date: offer.pubDate,
    platforms: {
      "linux-x86_64": {
        url: `${origin}/launcher-updates/packages/${encodeURIComponent(offer.version)}/brisvale-launcher`,
        signature: offer.signature,
      },
    },
  });
}
