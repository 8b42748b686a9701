// POST /launcher_api/login/2fa {code}, tied to the first step by the pending cookie alone.
// 401 for a missing pending cookie or a wrong code (the pending sign-in stays usable).
import { PENDING_COOKIE, jsonBody, parseCookies, sendJson } from "../lib/site.mjs";

export const method = "POST";
export const path = "/launcher_api/login/2fa";

export function handle(req, res, ctx) {
  const pid = parseCookies(req)[PENDING_COOKIE];
  const username = pid ? ctx.pending.get(pid) : undefined;
  const account = username ? ctx.account(username) : null;
  const body = jsonBody(req);
  if (!account || !body || body.code !== account.twoFactorCode) {
    return sendJson(res, 401, { error: "invalid_2fa" });
  }
  ctx.pending.delete(pid);
  return sendJson(res, 200, { username: account.me.username }, ctx.openSession(account.username));
}
