// The base-client install through the window: a ZIP archive from a loopback mirror downloaded,
// checked and extracted with its progress events; a wrong digest refused; the presence check on
// a small and on a full-size (sparse) client; the HD sound-patch switch off and on again, with a
// patch check after it.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";

import { rejectionText, startLauncher, waitFor } from "./harness.js";
import { collectPayloads, filesUnder, noise, put, scratch, sha256, sha256File, startMirror } from "./native_support.js";

let app;
let mirror;
let served;
let work;
let clientProgress;
let zipDigest;

// The client inside the archive: relative path and bytes.
const clientFiles = [
  { path: "Wow.exe", bytes: noise(90_000, 11) },
  { path: "Data/common.MPQ", bytes: noise(400_000, 12) },
  { path: "Data/enGB/realmlist.wtf", bytes: Buffer.from("set realmlist logon.example.test\n") },
  { path: "Interface/AddOns/Example/Example.toc", bytes: Buffer.from("## Title: Example\n".repeat(200)) },
];

before(async () => {
  served = scratch("client-mirror");
  work = scratch("client-work");
  const staging = path.join(work.dir, "staging");
  for (const f of clientFiles) put(staging, f.path, f.bytes);
  mkdirSync(path.join(staging, "Logs"));
  // -r keeps the folder entries ("Data/", "Logs/"), -X leaves out extra attributes.
  execFileSync("zip", ["-q", "-r", "-X", path.join(served.dir, "client.zip"), "."], { cwd: staging });
  zipDigest = sha256File(path.join(served.dir, "client.zip"));
  mirror = await startMirror(served.dir);
  app = await startLauncher();
  clientProgress = await collectPayloads(app, "client:progress");
});
after(async () => {
  await app?.stop();
  await mirror?.stop();
  served?.remove();
  work?.remove();
});

const installed = () => path.join(work.dir, "installed");

test("client_install downloads, checks and extracts the archive, reporting each phase", async () => {
  mkdirSync(installed());
  // Upper-case digest text: compared without regard to letter case.
  const answer = await app.invoke("client_install", {
    installDir: installed(),
    zipUrl: mirror.url("client.zip"),
    expectedSha256: zipDigest.toUpperCase(),
  });
  assert.equal(answer, null);
  const events = await waitFor("the done event", async () => {
    const all = await clientProgress();
    return all.at(-1)?.phase === "done" ? all : null;
  });
  for (const e of events) {
    assert.deepEqual(Object.keys(e), ["phase", "currentFile", "bytesDone", "bytesTotal", "bytesPerSec"]);
  }
  const phases = events.map((e) => e.phase);
  // The phases come in order: every download event before every extraction event.
  assert.deepEqual([...new Set(phases)], ["downloading", "extracting", "done"]);
  const zipSize = statSync(path.join(served.dir, "client.zip")).size;
  const downloading = events.filter((e) => e.phase === "downloading");
  for (const e of downloading) {
    assert.equal(e.currentFile, "");
    assert.equal(e.bytesTotal, zipSize);
    assert.ok(e.bytesDone > 0 && e.bytesDone <= zipSize);
  }
  const extracting = events.filter((e) => e.phase === "extracting");
  const unpacked = clientFiles.reduce((n, f) => n + f.bytes.length, 0);
  for (const e of extracting) {
    assert.ok(
      clientFiles.some((f) => f.path === e.currentFile),
      `currentFile ${e.currentFile}`,
    );
    assert.equal(e.bytesTotal, unpacked);
  }
  assert.deepEqual(events.at(-1), { phase: "done", currentFile: "", bytesDone: 0, bytesTotal: 0, bytesPerSec: 0 });

  // Every file with its bytes, the empty folder too; neither the partial archive nor the
  // unfinished-extraction marker is left behind.
  assert.deepEqual(filesUnder(installed()), clientFiles.map((f) => f.path).sort());
  for (const f of clientFiles) assert.equal(sha256File(path.join(installed(), f.path)), sha256(f.bytes), f.path);
  assert.ok(statSync(path.join(installed(), "Logs")).isDirectory());
  assert.ok(!existsSync(path.join(installed(), ".client-download.partial")));
  assert.ok(!existsSync(path.join(installed(), ".brisvale-extract-incomplete")));
});

test("a wrong digest is refused and nothing is extracted", async () => {
  const target = path.join(work.dir, "mismatch");
  mkdirSync(target);
  const error = await rejectionText(
    app.invoke("client_install", {
      installDir: target,
      zipUrl: mirror.url("client.zip"),
      expectedSha256: "0".repeat(64),
    }),
  );
  assert.equal(error, "hash mismatch — server may be corrupt or zip URL is wrong");
  // The refused archive is deleted so that the next install starts afresh.
  assert.deepEqual(readdirSync(target), []);
});

test("client_present: false for a small client, true for a full-size one, false while an extraction is unfinished", async () => {
  assert.equal(await app.invoke("client_present", { installDir: installed() }), false);
  const full = path.join(work.dir, "full");
  put(full, "Wow.exe", "MZ");
  mkdirSync(path.join(full, "Data", "enGB"), { recursive: true });
  // A sparse file: 5 GiB as the listing reports it, next to nothing on disk.
  execFileSync("truncate", ["-s", "5G", path.join(full, "Data", "enGB", "locale-enGB.MPQ")]);
  assert.equal(await app.invoke("client_present", { installDir: full }), true);
  put(full, ".brisvale-extract-incomplete", "extract in progress\n");
  assert.equal(await app.invoke("client_present", { installDir: full }), false);
  assert.equal(await app.invoke("client_present", { installDir: path.join(work.dir, "nowhere") }), false);
});

test("the HD sound patch switches off into the backup and back on, and a check then finds it in place", async () => {
  const client = path.join(work.dir, "hd");
  const patchPath = "Data/Cache/SoundCache-patch-15595.mpq";
  const patchBytes = noise(1536 * 1024, 13);
  const live = put(client, patchPath, patchBytes);
  const backup = path.join(client, ".brisvale-backup/Data/Cache/SoundCache-patch-15595.mpq");
  const features = path.join(client, ".brisvale-features.json");
  // The manifest lists the patch as the mirror publishes it.
  writeFileSync(
    path.join(served.dir, "hd.json"),
    JSON.stringify({
      expansion: "Cataclysm",
      version: "hd-e2e",
      files: [
        { path: patchPath, size: patchBytes.length, sha256: sha256(patchBytes), url: mirror.url("files/hd.mpq") },
      ],
    }),
  );
  const check = () =>
    app.invoke("patcher_check", { installDir: client, manifestUrl: mirror.url("hd.json"), selectedLocale: "enGB" });
  const liveCopies = () =>
    readdirSync(path.join(client, "Data/Cache")).filter((name) => name.toLowerCase() === "soundcache-patch-15595.mpq");

  assert.equal(await app.invoke("wod_hd_status", { installDir: client }), "enabled");
  assert.equal((await check()).files_to_skip, 1);

  assert.equal(await app.invoke("wod_hd_set_enabled", { installDir: client, enabled: false }), "disabled");
  assert.equal(await app.invoke("wod_hd_status", { installDir: client }), "disabled");
  assert.ok(!existsSync(live));
  assert.equal(sha256File(backup), sha256(patchBytes));
  // Listed in lower case, so that patch runs leave the archive out.
  assert.ok(readFileSync(features, "utf8").includes("data/cache/soundcache-patch-15595.mpq"));

  assert.equal(await app.invoke("wod_hd_set_enabled", { installDir: client, enabled: true }), "enabled");
  assert.equal(await app.invoke("wod_hd_status", { installDir: client }), "enabled");
  assert.ok(!existsSync(backup));
  // Back under the spelling the manifest gives it, bytes unchanged, and only there: on a file
  // system where letter case matters, a copy under any other spelling would be a second file.
  assert.deepEqual(liveCopies(), ["SoundCache-patch-15595.mpq"]);
  assert.equal(sha256File(live), sha256(patchBytes));
  assert.ok(!readFileSync(features, "utf8").includes("soundcache-patch-15595.mpq"));
  // So the check that follows plans nothing to fetch.
  const after = await check();
  assert.equal(after.files_to_download, 0);
  assert.equal(after.files_to_replace, 0);
  assert.equal(after.files_to_skip, 1);

  assert.equal(await app.invoke("wod_hd_status", { installDir: path.join(work.dir, "nowhere") }), "missing");
  assert.equal(
    await rejectionText(
      app.invoke("wod_hd_set_enabled", { installDir: path.join(work.dir, "nowhere"), enabled: false }),
    ),
    "install folder not found or inaccessible",
  );
});
