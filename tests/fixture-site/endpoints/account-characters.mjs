// GET /launcher_api/account/characters: {characters} of the account (data.characters), or 401.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/account/characters";

export function handle(req, res, ctx) {
  const account = ctx.sessionAccount(req);
  if (!account) return sendJson(res, 401, { error: "unauthorized" });
  return sendJson(res, 200, { characters: ctx.data.characters?.[account.username] ?? [] });
}
