// GET /__fixture/requests[?path=/prefix]: the requests received so far (method, path, headers as
// sent, body as text and base64), oldest first, optionally only those whose path starts with the
// prefix. Test control, not part of the site's API; its own calls are not logged.
import { sendJson } from "../lib/site.mjs";

export const method = "GET";
export const path = "/__fixture/requests";

export function handle(req, res, ctx) {
  const prefix = new URL(req.url, "http://fixture").searchParams.get("path") ?? "";
  return sendJson(res, 200, { requests: ctx.requests.filter((r) => r.path.startsWith(prefix)) });
}
