// POST /launcher_api/logout {}: ends the session of the cookie sent (if any) and clears it.
import { SESSION_COOKIE, parseCookies, sendJson } from "../lib/site.mjs";

export const method = "POST";
export const path = "/launcher_api/logout";

export function handle(req, res, ctx) {
  const sid = parseCookies(req)[SESSION_COOKIE];
  if (sid) ctx.sessions.delete(sid);
  return sendJson(res, 200, { ok: true }, [`${SESSION_COOKIE}=; Path=/; Max-Age=0`]);
}
