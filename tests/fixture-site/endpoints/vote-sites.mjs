// GET /launcher_api/vote-sites: {sites} (data.voteSites); pictures point back at this site.
import { loopbackUrl } from "../lib/community.mjs";
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/vote-sites";

export function handle(req, res, ctx) {
  if (!ctx.sessionAccount(req)) return sendJson(res, 401, { error: "unauthorized" });
  const sites = (ctx.data.voteSites ?? []).map(({ cooldownAtStartMs, ...site }) => ({
    ...site,
    imageUrl: loopbackUrl(req, site.imageUrl),
  }));
  return sendJson(res, 200, { sites });
}
