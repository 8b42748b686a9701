// GET /launcher_api/pulse: recent boss kills and new guilds; each event's time is `agoMinutes`
// before the request, so the feed reads the same whenever a test runs.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/launcher_api/pulse";

export function handle(req, res, ctx) {
  const now = Date.now();
  const events = (ctx.data.pulse ?? []).map(({ agoMinutes, ...event }) => ({
    ...event,
    at: new Date(now - (agoMinutes ?? 0) * 60_000).toISOString(),
  }));
  return sendJson(res, 200, { events });
}
