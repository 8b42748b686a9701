// GET /images/news/{name}: a drawn banner picture for a news entry (PNG).
// The file name sorts before images.mjs, so this pattern is tried first.
import { sendLandscape } from "../lib/pictures.mjs";

export const method = "GET";
export const path = "/images/news/:file";

export function handle(req, res, ctx, params) {
  return sendLandscape(res, `news:${params.file}`);
}
