// The patcher through the window: a check, a run with its progress events, the folder byte for
// byte afterwards, a cancel in the middle of a slow download, a second run refused while one
// works on the same folder, the other writing operations refused in and around that folder, and
// a manifest path that climbs out of the install folder. The manifest and the files come from a
// loopback mirror.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import { rejectionText, startLauncher, waitFor } from "./harness.js";
import {
  collectPayloads,
  filesUnder,
  invokeOrdered,
  noise,
  patchManifest,
  put,
  scratch,
  sha256,
  sha256File,
  startInPage,
  startMirror,
} from "./native_support.js";

let app;
let mirror;
let served;
let work;
// Resolves to the patcher:progress payloads so far, in arrival order.
let progress;

// What the mirror publishes: path in the client, bytes, and an optional locale.
const published = [
  { path: "Data/common.MPQ", bytes: noise(40_000, 1) },
  { path: "Interface/FrameXML/keep.lua", bytes: Buffer.from("-- unchanged\n") },
  { path: "Data/enGB/locale-enGB.MPQ", bytes: noise(70_000, 2), locale: "enGB" },
  { path: "Data/deDE/locale-deDE.MPQ", bytes: noise(50_000, 3), locale: "deDE" },
  { path: "Data/big.bin", bytes: noise(600_000, 4), category: "data" },
  { path: "Data/sub/dir/new file.txt", bytes: Buffer.from("new in this patch\n"), locale: "common" },
];
// 2 MiB sent 16 KiB every 25 ms: about three seconds, time enough to cancel in the middle.
const slowFile = { path: "Data/slow.bin", bytes: noise(2 * 1024 * 1024, 5) };

const manifestOf = (files, deletions) => patchManifest(mirror, files, { deletions });

before(async () => {
  served = scratch("patch-mirror");
  work = scratch("patch-work");
  for (const f of [...published, slowFile]) put(served.dir, `files/${f.path}`, f.bytes);
  mirror = await startMirror(served.dir, { slow: { [`files/${slowFile.path}`]: { chunk: 16 * 1024, delayMs: 25 } } });
  // The mirror reads the folder per request, so the manifests can name its port.
  writeFileSync(path.join(served.dir, "manifest.json"), manifestOf(published, ["Old/retired.txt", "gone.txt"]));
  writeFileSync(path.join(served.dir, "slow.json"), manifestOf([slowFile], []));
  writeFileSync(
    path.join(served.dir, "climbing.json"),
    manifestOf([{ path: "../x", bytes: Buffer.from("outside\n") }, published[1]], []),
  );
  put(served.dir, "files/../x", Buffer.from("outside\n"));
  app = await startLauncher();
  progress = await collectPayloads(app, "patcher:progress");
});
after(async () => {
  await app?.stop();
  await mirror?.stop();
  served?.remove();
  work?.remove();
});

const install = () => path.join(work.dir, "client");
const planned = published.filter((f) => f.locale !== "deDE");

// Starts a run of the slow manifest in `installDir` and waits until bytes of the slow file arrive:
// the run, and how many progress events came before it.
async function startSlowRun(installDir) {
  const seenBefore = (await progress()).length;
  const run = await startInPage(app, "patcher_run", { installDir, manifestUrl: mirror.url("slow.json") });
  await waitFor("bytes of the slow file", async () => {
    const all = (await progress()).slice(seenBefore);
    return all.some((e) => e.overallBytesDone > 0);
  });
  return { run, seenBefore };
}

test("a check counts what a run would download, replace, keep and delete", async () => {
  // One file already right, one of the right size with other bytes, a retired file present.
  put(install(), published[0].path, published[0].bytes);
  put(install(), published[1].path, published[1].bytes);
  put(install(), published[2].path, noise(70_000, 99));
  put(install(), "Old/retired.txt", "old\n");
  const result = await invokeOrdered(app, "patcher_check", {
    installDir: install(),
    manifestUrl: mirror.url("manifest.json"),
    selectedLocale: "enGB",
  });
  assert.deepEqual(result, {
    files_to_download: 2,
    files_to_replace: 1,
    files_to_skip: 2,
    files_to_delete: 2,
    bytes_total: published[2].bytes.length + published[4].bytes.length + published[5].bytes.length,
    manifest_version: "4.3.4-e2e",
  });
  assert.deepEqual(Object.keys(result), [
    "files_to_download",
    "files_to_replace",
    "files_to_skip",
    "files_to_delete",
    "bytes_total",
    "manifest_version",
  ]);
  // A check downloads and deletes nothing.
  assert.ok(existsSync(path.join(install(), "Old/retired.txt")));
  assert.ok(!existsSync(path.join(install(), "Data/big.bin")));
});

test("a run reports its phases and leaves the folder as the manifest says, byte for byte", async () => {
  const seenBefore = (await progress()).length;
  const answer = await app.invoke("patcher_run", {
    installDir: install(),
    manifestUrl: mirror.url("manifest.json"),
    selectedLocale: "enGB",
  });
  assert.equal(answer, null);
  const events = await waitFor("the final progress event", async () => {
    const all = (await progress()).slice(seenBefore);
    return all.length && all.at(-1).status === "done" ? all : null;
  });
  const statuses = new Set(events.map((e) => e.status));
  for (const s of statuses) assert.ok(["downloading", "deleting", "done"].includes(s), `unexpected status ${s}`);
  const last = events.at(-1);
  const total = published[2].bytes.length + published[4].bytes.length + published[5].bytes.length;
  assert.deepEqual(Object.keys(last), [
    "currentFile",
    "fileBytesDone",
    "fileBytesTotal",
    "overallBytesDone",
    "overallBytesTotal",
    "bytesPerSec",
    "status",
  ]);
  assert.equal(last.overallBytesTotal, total);
  assert.equal(last.overallBytesDone, total);
  assert.equal(last.bytesPerSec, 0);
  assert.ok(
    planned.some((f) => f.path === last.currentFile),
    `currentFile ${last.currentFile}`,
  );

  // Exactly the planned files, each with the published digest; the retired file is gone and the
  // other locale's file was never fetched.
  assert.deepEqual(filesUnder(install()), planned.map((f) => f.path).sort());
  for (const f of planned) assert.equal(sha256File(path.join(install(), f.path)), sha256(f.bytes), f.path);
});

test("a second check finds nothing to download", async () => {
  const result = await app.invoke("patcher_check", {
    installDir: install(),
    manifestUrl: mirror.url("manifest.json"),
    selectedLocale: "enGB",
  });
  assert.equal(result.files_to_download, 0);
  assert.equal(result.files_to_replace, 0);
  assert.equal(result.files_to_skip, planned.length);
  assert.equal(result.bytes_total, 0);
  // Listed deletions are counted as listed, present or not.
  assert.equal(result.files_to_delete, 2);
});

test("a cancel during a download ends the run as cancelled", async () => {
  const target = path.join(work.dir, "cancelled");
  // Cancel once bytes of the slow file are arriving.
  const { run, seenBefore } = await startSlowRun(target);
  assert.equal(await app.invoke("patcher_cancel"), null);
  const answer = await run.result();
  assert.deepEqual(answer, { ok: false, error: "operation cancelled by user", type: "string" });
  const events = await waitFor("the final progress event", async () => {
    const all = (await progress()).slice(seenBefore);
    return all.length && all.at(-1).status !== "downloading" ? all : null;
  });
  const last = events.at(-1);
  assert.equal(last.status, "cancelled");
  assert.equal(last.bytesPerSec, 0);
  assert.ok(last.overallBytesDone < slowFile.bytes.length, "the cancel came after the whole file");
  // The file never reached its place.
  assert.ok(!existsSync(path.join(target, slowFile.path)));
});

test("a second run on a folder that a run is patching is refused at once", async () => {
  const target = path.join(work.dir, "busy");
  const { run: first } = await startSlowRun(target);
  const refused = "a patch operation is already running for this install folder";
  assert.equal(
    await rejectionText(app.invoke("patcher_run", { installDir: target, manifestUrl: mirror.url("slow.json") })),
    refused,
  );
  assert.equal(
    await rejectionText(app.invoke("patcher_repair", { installDir: target, manifestUrl: mirror.url("slow.json") })),
    refused,
  );
  assert.equal(await first.settled(), null, "the first run is still working");
  // The first run goes on undisturbed and brings the file into place, once.
  assert.deepEqual(await first.result(30000), { ok: true, value: null });
  assert.equal(sha256File(path.join(target, slowFile.path)), sha256(slowFile.bytes));
  assert.deepEqual(filesUnder(target), [slowFile.path]);
  // The folder is free again.
  assert.equal(await app.invoke("patcher_run", { installDir: target, manifestUrl: mirror.url("slow.json") }), null);
});

test("while a run patches a folder, a run around it, a client install and the HD switch there are refused", async () => {
  const outer = path.join(work.dir, "nest");
  const inner = path.join(outer, "inner");
  const { run: first } = await startSlowRun(inner);
  // The folder around the busy one holds the same files under longer names (inner/Data/slow.bin).
  const refused = "a patch operation is already running for this install folder";
  assert.equal(
    await rejectionText(app.invoke("patcher_run", { installDir: outer, manifestUrl: mirror.url("slow.json") })),
    refused,
  );
  assert.equal(
    await rejectionText(app.invoke("client_install", { installDir: inner, zipUrl: mirror.url("client.zip") })),
    refused,
  );
  assert.equal(await rejectionText(app.invoke("wod_hd_set_enabled", { installDir: inner, enabled: false })), refused);
  assert.equal(await first.settled(), null, "the first run is still working");
  assert.deepEqual(await first.result(30000), { ok: true, value: null });
  // Only the first run wrote: no second copy, no archive, no switch recorded.
  assert.equal(sha256File(path.join(inner, slowFile.path)), sha256(slowFile.bytes));
  assert.deepEqual(filesUnder(outer), [`inner/${slowFile.path}`]);
});

test("a manifest path that climbs out of the install folder is refused and nothing is written outside", async () => {
  const box = path.join(work.dir, "box");
  const target = path.join(box, "client");
  const seenBefore = (await progress()).length;
  const check = await rejectionText(
    app.invoke("patcher_check", { installDir: target, manifestUrl: mirror.url("climbing.json") }),
  );
  assert.match(check, /^install path is unsafe: /);
  const run = await rejectionText(
    app.invoke("patcher_run", { installDir: target, manifestUrl: mirror.url("climbing.json") }),
  );
  assert.equal(run, check);
  // The refusal comes from the plan: no event, no download, nothing beside or inside the folder.
  assert.deepEqual(readdirSync(box), ["client"]);
  assert.deepEqual(filesUnder(target), []);
  assert.ok(!existsSync(path.join(work.dir, "x")));
  assert.equal((await progress()).length, seenBefore);
});
