// GET /launcher_api/expansions: the realms the launcher offers (one, Ashmoor on Cataclysm), or 401.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/expansions";

export function handle(req, res, ctx) {
  if (!ctx.sessionAccount(req)) return sendJson(res, 401, { error: "unauthorized" });
  const expansions = ctx.data.expansions ?? [
    {
      id: "cata",
      name: "Cataclysm",
      realmName: "Ashmoor",
      version: "4.3.4",
      tagline: "Deathwing has returned. Azeroth burns.",
      realmlist: "127.0.0.1",
      enabled: true,
    },
  ];
  return sendJson(res, 200, { expansions });
}
