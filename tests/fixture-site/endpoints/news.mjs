// GET /launcher_api/news: the news entries, newest first; picture paths become loopback addresses.
import { loopbackUrl } from "../lib/community.mjs";
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/news";

export function handle(req, res, ctx) {
  const news = (ctx.data.news ?? []).map((entry) =>
    // Entries go out as the data holds them, odd ones (null, a record where a text goes) included.
    typeof entry?.imageUrl === "string" ? { ...entry, imageUrl: loopbackUrl(req, entry.imageUrl) } : entry,
  );
  return sendJson(res, 200, { news });
}
