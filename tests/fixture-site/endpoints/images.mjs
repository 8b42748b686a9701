// GET /images/{path}: pictures for the community pages (game icons, raid pictures, shop items).
// Every address answers with one of the launcher's own class icons, picked by the path, so a
// page can show distinct pictures without any outside image service.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const method = "GET";
export const path = "/images/:rest*";

const folder = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "..", "ui", "public", "icons", "class");
let pictures = null;

function load() {
  if (!pictures)
    pictures = readdirSync(folder)
      .filter((f) => f.endsWith(".png"))
      .sort()
      .map((f) => readFileSync(join(folder, f)));
  return pictures;
}

export function handle(req, res) {
  const all = load();
  let hash = 0;
  for (const ch of req.url) hash = (hash * 31 + ch.charCodeAt(0)) >>> 0;
  const bytes = all[hash % all.length];
  res.writeHead(200, { "Content-Type": "image/png", "Content-Length": bytes.length });
  res.end(bytes);
}
