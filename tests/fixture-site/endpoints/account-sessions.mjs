// GET /launcher_api/account/sessions: {sessions: [{id, ip, ua, createdAt}]} of the account, or 401.
import { noteSession, sessionsOf } from "../lib/session-records.mjs";
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/account/sessions";

export function handle(req, res, ctx) {
  const account = ctx.sessionAccount(req);
  if (!account) return sendJson(res, 401, { error: "unauthorized" });
  noteSession(req);
  return sendJson(res, 200, { sessions: sessionsOf(ctx, account.username) });
}
