// GET /images/mythic/map/{slug}.jpg: the map picture of a configured dungeon (drawn, PNG), or 404.
// `data.mythic.maps`, when given, names the only dungeons that have a picture.
// The file name sorts before images.mjs, so this pattern is tried first.
import { sendJson } from "../lib/site.mjs";
import { sendLandscape } from "../lib/pictures.mjs";

export const method = "GET";
export const path = "/images/mythic/map/:file";

// The web site's slug of a dungeon name.
function slugOf(name) {
  let slug = name.toLowerCase();
  if (slug.startsWith("the ")) slug = slug.slice(4);
  return slug.replace(/'/g, "").replace(/\s+/g, " ").trim();
}

export function handle(req, res, ctx, params) {
  const slug = params.file.replace(/\.jpg$/, "");
  const names = ctx.data.mythic?.maps ?? (ctx.data.mythic?.dungeons ?? []).map((d) => d.name);
  const known = names.some((name) => slugOf(name) === slug);
  if (!known) return sendJson(res, 404, { error: "not_found" });
  return sendLandscape(res, `map:${slug}`);
}
