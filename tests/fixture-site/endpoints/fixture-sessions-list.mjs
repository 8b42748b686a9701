// GET /__fixture/sessions: {sessions: {username: count}}, the sessions open on the site by account.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/__fixture/sessions";

export function handle(req, res, ctx) {
  const sessions = {};
  for (const username of ctx.sessions.values()) sessions[username] = (sessions[username] ?? 0) + 1;
  return sendJson(res, 200, { sessions });
}
