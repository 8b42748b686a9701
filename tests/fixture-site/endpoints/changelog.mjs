// GET /launcher_api/changelog: the patch notes, newest first.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/changelog";

export function handle(req, res, ctx) {
  return sendJson(res, 200, { changelog: ctx.data.changelog ?? [] });
}
