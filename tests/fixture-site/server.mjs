// The web site's /launcher_api/ as the launcher's tests see it, on loopback only.
//
//   node server.mjs [--port 0] [--data data.json] [--exit-on-stdin-close]
//
// Prints one JSON line {"port": N} on stdout once it listens (port 0 picks a free one).
// Endpoints: one module each under endpoints/ (see README.md).
import { readFileSync, readdirSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { createContext } from "./lib/site.mjs";

const here = dirname(fileURLToPath(import.meta.url));

function parseArgs(argv) {
  const args = { port: 0, data: join(here, "data.json"), exitOnStdinClose: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === "--port") args.port = Number(argv[++i]);
    else if (a === "--data") args.data = resolve(argv[++i]);
    else if (a === "--exit-on-stdin-close") args.exitOnStdinClose = true;
    else throw new Error(`unknown argument ${a}`);
  }
  if (!Number.isInteger(args.port) || args.port < 0 || args.port > 65535) throw new Error("bad --port");
  return args;
}

// "/a/:name/b" matches one segment per ":name"; a trailing ":name*" takes the rest of the path.
function compile(pattern) {
  const names = [];
  const source = pattern
    .split("/")
    .map((seg) => {
      if (seg.startsWith(":") && seg.endsWith("*")) {
        names.push(seg.slice(1, -1));
        return "(.+)";
      }
      if (seg.startsWith(":")) {
        names.push(seg.slice(1));
        return "([^/]+)";
      }
      return seg.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
    })
    .join("/");
  const re = new RegExp(`^${source}$`);
  return (path) => {
    const m = re.exec(path);
    if (!m) return null;
    const params = {};
    names.forEach((n, i) => (params[n] = decodeURIComponent(m[i + 1].split("/")[0])));
    return params;
  };
}

async function loadEndpoints() {
  const dir = join(here, "endpoints");
  const files = readdirSync(dir)
    .filter((f) => f.endsWith(".mjs"))
    .sort();
  const endpoints = [];
  for (const file of files) {
    const mod = await import(pathToFileURL(join(dir, file)).href);
    if (!mod.path || !mod.handle) throw new Error(`${file} must export path, method and handle`);
    endpoints.push({
      file,
      method: mod.method ?? "GET",
      match: compile(mod.path),
      exact: !mod.path.includes(":"),
      handle: mod.handle,
    });
  }
  // Fixed paths win over patterns.
  endpoints.sort((a, b) => Number(b.exact) - Number(a.exact));
  return endpoints;
}

const args = parseArgs(process.argv.slice(2));
const ctx = createContext(JSON.parse(readFileSync(args.data, "utf8")));
const endpoints = await loadEndpoints();

const server = createServer((req, res) => {
  const chunks = [];
  req.on("data", (c) => chunks.push(c));
  req.on("end", () => {
    const buffer = Buffer.concat(chunks);
    req.bodyBuffer = buffer;
    req.bodyText = buffer.toString("utf8");
    const path = req.url.split("?")[0];
    if (!path.startsWith("/__fixture/")) {
      const headers = [];
      for (let i = 0; i < req.rawHeaders.length; i += 2) headers.push([req.rawHeaders[i], req.rawHeaders[i + 1]]);
      ctx.logRequest({
        method: req.method,
        path: req.url,
        headers,
        body: req.bodyText,
        bodyBase64: buffer.toString("base64"),
      });
    }
    const answer = () => {
      ctx.holds.take(path, res);
      for (const ep of endpoints) {
        const params = ep.match(path);
        if (!params) continue;
        if (ep.method !== "*" && ep.method !== req.method) continue;
        try {
          ep.handle(req, res, ctx, params);
        } catch (e) {
          res.writeHead(500, { "Content-Type": "application/json" });
          res.end(JSON.stringify({ error: String(e) }));
        }
        return;
      }
      res.writeHead(404, { "Content-Type": "application/json" });
      res.end(JSON.stringify({ error: "not_found" }));
    };
    const delay = ctx.delays.get(path);
    if (delay) {
      const timer = setTimeout(answer, delay);
      res.on("close", () => clearTimeout(timer));
    } else {
      answer();
    }
  });
});

server.listen(args.port, "127.0.0.1", () => {
  process.stdout.write(`${JSON.stringify({ port: server.address().port })}\n`);
});

const stop = () => {
  server.closeAllConnections?.();
  server.close(() => process.exit(0));
  setTimeout(() => process.exit(0), 500).unref();
};
process.on("SIGTERM", stop);
process.on("SIGINT", stop);
if (args.exitOnStdinClose) {
  process.stdin.on("end", stop);
  process.stdin.on("close", stop);
  process.stdin.resume();
}
