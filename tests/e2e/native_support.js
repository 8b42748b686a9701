// Helpers of the end-to-end tests of the native commands: the loopback patch mirror, digests,
// folders to work in, and a command left running in the page while the test does other calls.
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import os from "node:os";
import path from "node:path";

import { BridgeError, firstLine, launcherBinary, repoRoot, waitFor } from "./harness.js";

// The mirror is built next to the launcher (in <build>/tests/).
const mirrorBinary =
  process.env.BRISVALE_TEST_MIRROR ??
  [
    path.join(path.dirname(launcherBinary), "tests", "brisvale-test-mirror"),
    path.join(repoRoot, "build-test", "tests", "brisvale-test-mirror"),
  ].find((p) => existsSync(p)) ??
  path.join(path.dirname(launcherBinary), "tests", "brisvale-test-mirror");

export const fakeWine = path.join(repoRoot, "tests", "support", "fake-wine.sh");

/**
 * Serves `folder` on 127.0.0.1 with brisvale-test-mirror. `slow` maps a served path to
 * {chunk, delayMs}: that file is sent `chunk` bytes at a time with a pause between chunks.
 * Resolves to {origin, url(path), stop}.
 */
export async function startMirror(folder, { slow = {} } = {}) {
  if (!existsSync(mirrorBinary)) throw new Error(`no test mirror at ${mirrorBinary} (set BRISVALE_TEST_MIRROR)`);
  const args = [folder, "0", ...Object.entries(slow).map(([p, s]) => `--slow=${p},${s.chunk},${s.delayMs}`)];
  const child = spawn(mirrorBinary, args, { stdio: ["ignore", "pipe", "inherit"] });
  const line = await firstLine(child, "test mirror");
  const m = /^listening on (\d+)$/.exec(line);
  if (!m) throw new Error(`test mirror said: ${line}`);
  const origin = `http://127.0.0.1:${m[1]}`;
  return {
    origin,
    url: (p) => `${origin}/${p}`,
    stop: () =>
      new Promise((resolve) => {
        if (child.exitCode !== null || child.signalCode !== null) return resolve();
        child.once("exit", () => resolve());
        child.kill("SIGTERM");
      }),
  };
}

/**
 * The text of a patch manifest for `files` ({path, bytes, locale?, category?}), each served by
 * `mirror` under files/<path>.
 */
export function patchManifest(mirror, files, { expansion = "Cataclysm", version = "4.3.4-e2e", deletions = [] } = {}) {
  return JSON.stringify({
    expansion,
    version,
    files: files.map((f) => ({
      path: f.path,
      size: f.bytes.length,
      sha256: sha256(f.bytes),
      url: mirror.url(`files/${f.path.replaceAll(" ", "%20")}`),
      ...(f.category ? { category: f.category } : {}),
      ...(f.locale ? { locale: f.locale } : {}),
    })),
    deletions,
  });
}

export function sha256(bytes) {
  return createHash("sha256").update(bytes).digest("hex");
}

export function sha256File(file) {
  return sha256(readFileSync(file));
}

/** Bytes that differ from file to file and do not compress away. */
export function noise(size, seed) {
  const out = Buffer.alloc(size);
  let x = (seed * 2654435761) >>> 0 || 1;
  for (let i = 0; i < size; i++) {
    x ^= x << 13;
    x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5;
    x >>>= 0;
    out[i] = x & 0xff;
  }
  return out;
}

/** A fresh folder under the system's temporary folder; remove() deletes it. */
export function scratch(prefix) {
  const dir = mkdtempSync(path.join(os.tmpdir(), `brisvale-${prefix}-`));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

/** Writes `bytes` at `dir/relative`, creating the parent folders. */
export function put(dir, relative, bytes) {
  const file = path.join(dir, relative);
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, bytes);
  return file;
}

/** Every file under `dir` as a relative path with "/" between parts, sorted. */
export function filesUnder(dir) {
  const out = [];
  const walk = (d, prefix) => {
    for (const name of readdirSync(d)) {
      const full = path.join(d, name);
      const rel = prefix ? `${prefix}/${name}` : name;
      if (statSync(full).isDirectory()) walk(full, rel);
      else out.push(rel);
    }
  };
  walk(dir, "");
  return out.sort();
}

let runCounter = 0;

/**
 * Starts a command in the page without waiting for it, so that the test can make other calls
 * (a cancel) meanwhile. Returns {settled(), result(timeoutMs)}: result waits for its answer,
 * {ok, value} or {ok: false, error}.
 */
export async function startInPage(app, command, args) {
  const key = `run${++runCounter}`;
  await app.driver.executeScript(
    `const [key, command, args] = arguments;
     window.__e2eRuns = window.__e2eRuns || {};
     window.__e2eRuns[key] = null;
     window.brisvale.invoke(command, args).then(
       (value) => { window.__e2eRuns[key] = { ok: true, value: value === undefined ? null : value }; },
       (error) => { window.__e2eRuns[key] = { ok: false, error, type: typeof error }; });`,
    key,
    command,
    args,
  );
  const read = () => app.driver.executeScript("return window.__e2eRuns[arguments[0]];", key);
  return {
    settled: read,
    result: (timeoutMs = 20000) => waitFor(`the answer of ${command}`, read, timeoutMs),
  };
}

// WebDriver hands objects back with their keys in an order of its own; these helpers carry JSON
// text out of the page instead, so that the order in which the launcher wrote the keys is kept.

/** Like app.invoke, but the result is parsed from the page's JSON text of it (key order kept). */
export async function invokeOrdered(app, command, args) {
  const r = await app.driver.executeAsyncScript(
    `const [command, args, done] = arguments;
     window.brisvale.invoke(command, args ?? undefined).then(
       (value) => done({ ok: true, text: JSON.stringify(value === undefined ? null : value) }),
       (error) => done({ ok: false, error, type: typeof error }));`,
    command,
    args ?? null,
  );
  if (!r.ok) throw new BridgeError(r.error, r.type);
  return JSON.parse(r.text);
}

/** Starts recording the payloads of an event as JSON text; payloads(name) gives them parsed. */
export async function collectPayloads(app, name) {
  await app.driver.executeAsyncScript(
    `const [name, done] = arguments;
     window.__e2ePayloads = window.__e2ePayloads || {};
     const list = (window.__e2ePayloads[name] = []);
     window.brisvale.listen(name, (e) => list.push(JSON.stringify(e.payload))).then(() => done(null));`,
    name,
  );
  return async () =>
    (await app.driver.executeScript("return (window.__e2ePayloads || {})[arguments[0]] || [];", name)).map((t) =>
      JSON.parse(t),
    );
}
