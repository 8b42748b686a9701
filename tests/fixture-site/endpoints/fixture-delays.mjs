// PUT /__fixture/delays {path, delayMs}: holds back every later reply to that exact path by
// delayMs (0 ends the hold); the request itself is logged when it arrives. Test control, not part
// of the site's API.
import { jsonBody, sendJson } from "../lib/site.mjs";

export const method = "PUT";
export const path = "/__fixture/delays";

export function handle(req, res, ctx) {
  const spec = jsonBody(req);
  if (!spec || typeof spec.path !== "string" || !Number.isInteger(spec.delayMs) || spec.delayMs < 0) {
    return sendJson(res, 400, { error: "{path: text, delayMs: whole number} is expected" });
  }
  if (spec.delayMs === 0) ctx.delays.delete(spec.path);
  else ctx.delays.set(spec.path, spec.delayMs);
  return sendJson(res, 200, { path: spec.path, delayMs: spec.delayMs });
}
