// DELETE /__fixture/sessions: ends every session, as a site whose sessions expired would.
import { sendJson } from "../lib/site.mjs";

export const method = "DELETE";
export const path = "/__fixture/sessions";

export function handle(req, res, ctx) {
  const ended = ctx.sessions.size;
  ctx.sessions.clear();
  return sendJson(res, 200, { ended });
}
