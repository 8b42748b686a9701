// POST /launcher_api/account/sessions/revoke-all: ends every session of the account, the one
// that asks included; {ok, revoked}, or 401.
import { SESSION_COOKIE, sendJson } from "../lib/site.mjs";

export const method = "POST";
export const path = "/launcher_api/account/sessions/revoke-all";

export function handle(req, res, ctx) {
  const account = ctx.sessionAccount(req);
  if (!account) return sendJson(res, 401, { error: "unauthorized" });
  let revoked = 0;
  for (const [sid, owner] of [...ctx.sessions]) {
    if (owner !== account.username) continue;
    ctx.sessions.delete(sid);
    revoked += 1;
  }
  return sendJson(res, 200, { ok: true, revoked }, [`${SESSION_COOKIE}=; Path=/; Max-Age=0`]);
}
