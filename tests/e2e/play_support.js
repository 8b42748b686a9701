// What the Play road's tests share: a patch mirror slow enough to watch a run, and a client
// folder that passes the client check without taking disk.
import { closeSync, ftruncateSync, mkdirSync, mkdtempSync, openSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { startFixtureSiteWith, startLauncher } from "./harness.js";
import { fakeWine, patchManifest, put, scratch, startMirror } from "./native_support.js";
import { openTestUi } from "./page.js";

/**
 * The test mirror serving `files` and their manifest, every file sent slowly (64 KiB every 40 ms,
 * about 1.5 MB/s) so that a patch run stays on screen long enough to look at.
 */
export async function startSlowPatchMirror(files) {
  const served = scratch("ui-patch-mirror");
  for (const f of files) put(served.dir, `files/${f.path}`, f.bytes);
  const slow = Object.fromEntries(files.map((f) => [`files/${f.path}`, { chunk: 64 * 1024, delayMs: 40 }]));
  const mirror = await startMirror(served.dir, { slow });
  // The mirror reads the folder per request, so the manifest can name its port.
  put(served.dir, "manifests/cata.json", patchManifest(mirror, files, { expansion: "cata", version: "15595-e2e" }));
  return {
    origin: mirror.origin,
    stop: async () => {
      await mirror.stop();
      served.remove();
    },
  };
}

/** A sparse client: Wow.exe, a Data folder of more than 5 GiB that takes no disk, one locale. */
export function makeSparseClient() {
  const dir = mkdtempSync(path.join(os.tmpdir(), "brisvale-e2e-client-"));
  mkdirSync(path.join(dir, "Data", "enGB"), { recursive: true });
  mkdirSync(path.join(dir, "WTF"), { recursive: true });
  mkdirSync(path.join(dir, "Cache"), { recursive: true });
  writeFileSync(path.join(dir, "Wow.exe"), "MZ fake client");
  for (const [name, gib] of [
    ["art.MPQ", 3],
    ["world.MPQ", 2.5],
  ]) {
    const fd = openSync(path.join(dir, "Data", name), "w");
    ftruncateSync(fd, Math.round(gib * 1024 ** 3));
    closeSync(fd);
  }
  writeFileSync(path.join(dir, "Data", "enGB", "realmlist.wtf"), "set realmlist old.example.org\n");
  writeFileSync(path.join(dir, "WTF", "Config.wtf"), 'SET gxWindow "1"\nSET locale "enUS"\n');
  writeFileSync(path.join(dir, "Cache", "stale.wdb"), "x".repeat(4096));
  return dir;
}

/**
 * What the Play road's window tests start from: the fixture site (its data changed by
 * `editData`), the slow mirror serving `patches`, a sparse client, and the launcher with a fake
 * Wine that runs `wineSeconds` and logs to `wineLog`, its test UI pointed at all of them.
 * `prepare({ site, installDir, atStop })` runs before the launcher starts and may answer more of
 * its environment; `atStop(f)` adds a clean-up. `stop` ends everything, last started first, also
 * what a start that failed half-way had started.
 */
export async function startPlayWorld({ editData = (data) => data, patches = [], wineSeconds = "1", prepare } = {}) {
  const cleanups = [];
  const atStop = (f) => cleanups.push(f);
  const stop = async () => {
    for (const f of cleanups.reverse()) await f();
    cleanups.length = 0;
  };
  try {
    const site = await startFixtureSiteWith(editData);
    atStop(() => site.stop());
    const mirror = await startSlowPatchMirror(patches);
    atStop(() => mirror.stop());
    const installDir = makeSparseClient();
    atStop(() => rmSync(installDir, { recursive: true, force: true }));
    const wineLog = `${installDir}-wine.log`;
    atStop(() => rmSync(wineLog, { force: true }));
    const env = (await prepare?.({ site, installDir, atStop })) ?? {};
    const app = await startLauncher({
      env: { WINE: fakeWine, FAKE_WINE_LOG: wineLog, FAKE_WINE_SECONDS: wineSeconds, ...env },
    });
    atStop(() => app.stop());
    await openTestUi(app, { cmsBase: site.origin, patchMirror: mirror.origin, realmlistHost: "127.0.0.1" });
    return { app, site, mirror, installDir, wineLog, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}
