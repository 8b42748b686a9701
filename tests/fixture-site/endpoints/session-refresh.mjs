// POST /launcher_api/session/refresh: rotates the session cookie the way the site does on
// sensitive actions. The old session id stops working; the reply sets the new pair.
import { SESSION_COOKIE, parseCookies, sendJson } from "../lib/site.mjs";

export const method = "POST";
export const path = "/launcher_api/session/refresh";

export function handle(req, res, ctx) {
  const account = ctx.sessionAccount(req);
  if (!account) return sendJson(res, 401, { error: "unauthorized" });
  ctx.sessions.delete(parseCookies(req)[SESSION_COOKIE]);
  return sendJson(res, 200, { rotated: true }, ctx.openSession(account.username));
}
