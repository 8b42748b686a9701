// POST /launcher_api/login {username, password}
// 401 for a wrong pair; a second-factor account gets {requires2fa: true, pendingToken} and a
// pending cookie; any other account a session cookie pair and {requires2fa: false, username}.
import { PENDING_COOKIE, jsonBody, sendJson } from "../lib/site.mjs";

export const method = "POST";
export const path = "/launcher_api/login";

export function handle(req, res, ctx) {
  const body = jsonBody(req);
  const account = body && ctx.account(body.username);
  if (!account || account.password !== body.password) {
    return sendJson(res, 401, { error: "invalid_credentials" });
  }
  if (account.twoFactorCode) {
    const pid = ctx.newId();
    ctx.pending.set(pid, account.username);
    return sendJson(res, 200, { requires2fa: true, pendingToken: `pt-${pid.slice(0, 8)}` }, [
      `${PENDING_COOKIE}=${pid}; Path=/; HttpOnly`,
    ]);
  }
  return sendJson(res, 200, { requires2fa: false, username: account.me.username }, ctx.openSession(account.username));
}
