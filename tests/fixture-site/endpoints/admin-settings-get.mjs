// GET /launcher_api/admin/settings: {settings: [...]} for an administrator; 401 signed out, 403
// for anyone else.
import { adminSettings } from "../lib/admin-settings.mjs";
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/admin/settings";

export function handle(req, res, ctx) {
  const account = ctx.sessionAccount(req);
  if (!account) return sendJson(res, 401, { error: "unauthorized" });
  if (account.isAdmin !== true) return sendJson(res, 403, { error: "forbidden" });
  return sendJson(res, 200, { settings: adminSettings(ctx) });
}
