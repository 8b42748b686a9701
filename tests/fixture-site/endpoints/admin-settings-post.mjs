// POST /launcher_api/admin/settings {key, value}: saves one setting (value a text); 400 for an
// unknown key or a value that is not a text, 401 signed out, 403 for a non-administrator.
import { adminSettings } from "../lib/admin-settings.mjs";
import { jsonBody, sendJson } from "../lib/site.mjs";

export const method = "POST";
export const path = "/launcher_api/admin/settings";

export function handle(req, res, ctx) {
  const account = ctx.sessionAccount(req);
  if (!account) return sendJson(res, 401, { error: "unauthorized" });
  if (account.isAdmin !== true) return sendJson(res, 403, { error: "forbidden" });
  const body = jsonBody(req);
  if (!body || typeof body.key !== "string" || typeof body.value !== "string") {
    return sendJson(res, 400, { error: "key and value (text) are required" });
  }
  const setting = adminSettings(ctx).find((s) => s.key === body.key);
  if (!setting) return sendJson(res, 400, { error: "unknown_setting" });
  setting.value = body.value;
  return sendJson(res, 200, { ok: true, key: setting.key, value: setting.value });
}
