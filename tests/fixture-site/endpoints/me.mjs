// GET /launcher_api/me: the signed-in account (MeInfo), or 401.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/me";

export function handle(req, res, ctx) {
  const account = ctx.sessionAccount(req);
  if (!account) return sendJson(res, 401, { error: "unauthorized" });
  return sendJson(res, 200, account.me);
}
