// PUT /__fixture/holds {path, count}: the next `count` requests to that exact path act at once,
// but their replies wait; {path, count: 0} sends the replies held, in order of arrival. Test
// control, not part of the site's API.
import { jsonBody, sendJson } from "../lib/site.mjs";

export const method = "PUT";
export const path = "/__fixture/holds";

export function handle(req, res, ctx) {
  const spec = jsonBody(req);
  if (!spec || typeof spec.path !== "string" || !Number.isInteger(spec.count) || spec.count < 0) {
    return sendJson(res, 400, { error: "{path: text, count: whole number} is expected" });
  }
  ctx.holds.set(spec.path, spec.count);
  return sendJson(res, 200, { path: spec.path, count: spec.count });
}
