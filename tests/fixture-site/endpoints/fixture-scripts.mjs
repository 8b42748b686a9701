// PUT /__fixture/scripts/{name} {status, headers: [[name, value]...], body | bodyBase64, delayMs,
// stallMs, bodyFirst, held}: scripts the reply of /scripted/{name}, and lets the requests a held
// script kept waiting answer as this one says. Test control, not part of the site's API.
import { jsonBody, sendJson } from "../lib/site.mjs";

export const method = "PUT";
export const path = "/__fixture/scripts/:name";

export function handle(req, res, ctx, params) {
  const spec = jsonBody(req);
  if (!spec || typeof spec !== "object") return sendJson(res, 400, { error: "a JSON object is expected" });
  ctx.scripts.set(params.name, spec);
  const waiting = ctx.held.get(params.name) ?? [];
  ctx.held.delete(params.name);
  for (const answer of waiting) answer();
  return sendJson(res, 200, { scripted: params.name });
}
