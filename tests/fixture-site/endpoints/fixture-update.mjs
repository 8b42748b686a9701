// PUT /__fixture/update {version, notes?, pubDate?, signature, packagePath | packageBase64}: what
// the update feed offers (the package is read once, here). DELETE takes the offer away, so the
// feed answers 404. Test control, not part of the site.
import { readFileSync } from "node:fs";

import { jsonBody, sendJson } from "../lib/site.mjs";

export const method = "*";
export const path = "/__fixture/update";

export function handle(req, res, ctx) {
  if (req.method === "DELETE") {
    ctx.update = null;
    return sendJson(res, 200, { offered: null });
  }
  if (req.method !== "PUT") return sendJson(res, 405, { error: "PUT or DELETE" });
  const spec = jsonBody(req);
  if (!spec || typeof spec.version !== "string" || typeof spec.signature !== "string") {
    return sendJson(res, 400, { error: "version and signature are required" });
  }
  let bytes;
  if (typeof spec.packagePath === "string") bytes = readFileSync(spec.packagePath);
  else if (typeof spec.packageBase64 === "string") bytes = Buffer.from(spec.packageBase64, "base64");
  else return sendJson(res, 400, { error: "packagePath or packageBase64 is required" });
  ctx.update = {
    version: spec.version,
    notes: typeof spec.notes === "string" ? spec.notes : "",
    pubDate: typeof spec.pubDate === "string" ? spec.pubDate : new Date().toISOString(),
    signature: spec.signature,
    bytes,
  };
  return sendJson(res, 200, { offered: spec.version, size: bytes.length });
}
