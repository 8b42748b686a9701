// The page-side interface: commands, facilities and their refusals.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import { rejection, startLauncher, startLoopbackSite } from "./harness.js";

let app;
let feed;
before(async () => {
  // The updater reads its feed from this loopback site instead of the server's web site.
  feed = await startLoopbackSite({
    "/latest.json": {
      type: "application/json",
      body: JSON.stringify({
        version: "0.2.0",
        notes: "Faster patching",
        pub_date: "2026-12-01T00:00:00Z",
        platforms: { "linux-x86_64": { url: "http://127.0.0.1:9/none", signature: "c2ln" } },
      }),
    },
  });
  app = await startLauncher({ env: { BRISVALE_TEST_UPDATE_FEED: `${feed.origin}/latest.json` } });
});
after(async () => {
  await app?.stop();
  await feed?.close();
});

test("an immediate command answers null", async () => {
  assert.equal(await app.invoke("patcher_cancel"), null);
  assert.equal(await app.invoke("client_install_cancel", {}), null);
});

test("an unknown command is refused with its name as sent", async () => {
  const e = await rejection(app.invoke("Patcher_cancel", {}));
  assert.equal(e.type, "string");
  assert.equal(e.text, "Command Patcher_cancel not found");
});

test("an argument error of a task command arrives as the plain text", async () => {
  const e = await rejection(app.invoke("patcher_check", { install_dir: "/x", manifestUrl: 5 }));
  assert.equal(e.type, "string");
  assert.equal(
    e.text,
    "invalid args `installDir` for command `patcher_check`: command patcher_check missing required key installDir",
  );
});

test("a raw byte payload reaches the command as bytes", async () => {
  const result = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    window.brisvale.invoke("patcher_check", new Uint8Array([1, 2, 3])).then(
      (v) => done({ ok: true, v }), (e) => done({ ok: false, e, type: typeof e }));`);
  assert.equal(result.ok, false);
  assert.equal(result.type, "string");
  assert.equal(
    result.e,
    "invalid args `installDir` for command `patcher_check`: command patcher_check expected a value for key installDir but the IPC call used a bytes payload",
  );
});

test("the application queries answer name and version", async () => {
  assert.equal(await app.call("app.getVersion"), "0.1.17");
  assert.equal(await app.call("app.getName"), "Brisvale-WoW");
});

test("the opener opens web addresses and refuses a file address", async () => {
  assert.equal(await app.call("opener.openUrl", "https://example.org/vote"), null);
  assert.equal(await app.call("opener.openUrl", "mailto:gm@example.org"), null);
  const e = await rejection(app.call("opener.openUrl", "file:///etc/passwd"));
  assert.equal(e.type, "string");
  assert.equal(
    e.text,
    "Not allowed to open url file:///etc/passwd: only http, https, mailto and tel addresses may be opened",
  );
  const opened = await app.call("__test.openedUrls");
  assert.ok(opened.includes("https://example.org/vote"));
  assert.ok(!opened.some((u) => u.startsWith("file:")));
});

test("dialogs give the queued answers in order, null when cancelled", async () => {
  await app.call("__test.queueDialogAnswers", ["/games/wow", null, ["/a.zip", "/b.zip"]]);
  assert.equal(await app.call("dialog.open", { directory: true, title: "Pick" }), "/games/wow");
  assert.equal(await app.call("dialog.save", { defaultPath: "wtf-backup.zip" }), null);
  assert.deepEqual(await app.call("dialog.open", { multiple: true }), ["/a.zip", "/b.zip"]);
  assert.equal(await app.call("dialog.open", {}), null);
});

test("listen resolves to a function that ends the subscription", async () => {
  const kind = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    window.brisvale.listen("game:closed", () => {}).then((unlisten) => { const k = typeof unlisten; unlisten(); done(k); });`);
  assert.equal(kind, "function");
});

test("events from native threads reach every listener until it unlistens", async () => {
  await app.collectEvents("client:progress");
  await app.call("__test.emit", "client:progress", { downloaded: 10, total: 100 });
  await app.call("__test.emit", "other:event", 1);
  assert.deepEqual(await app.events("client:progress"), [
    { event: "client:progress", payload: { downloaded: 10, total: 100 } },
  ]);
  const afterUnlisten = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    const seen = [];
    window.brisvale.listen("game:closed", (e) => seen.push(e)).then(async (unlisten) => {
      await window.brisvale.__test.emit("game:closed", null);
      unlisten();
      await window.brisvale.__test.emit("game:closed", null);
      done(seen.length);
    });`);
  assert.equal(afterUnlisten, 1);
});

test("the updater's check builds an update handle from its facility's answer", async () => {
  // The page runs a check of its own a few seconds after it starts, so on a loaded machine the
  // feed may have been asked already: count only what this check adds.
  const asked = feed.requests.length;
  const offer = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    window.brisvale.updater.check().then(
      (u) => done(u && { version: u.version, body: u.body, date: u.date, install: typeof u.downloadAndInstall }),
      (e) => done({ error: e, type: typeof e }));`);
  assert.deepEqual(offer, {
    version: "0.2.0",
    body: "Faster patching",
    date: "2026-12-01T00:00:00Z",
    install: "function",
  });
  assert.ok(feed.requests.length > asked, "the check asks the configured feed");
  assert.deepEqual(new Set(feed.requests), new Set(["/latest.json"]));
});

test("the interface cannot be replaced by page script", async () => {
  const same = await app.driver.executeScript(`
    const before = window.brisvale;
    const invoke = before.invoke;
    try { window.brisvale = { invoke: () => 1 }; } catch (_) {}
    try { window.brisvale.invoke = () => 1; } catch (_) {}
    return window.brisvale === before && window.brisvale.invoke === invoke;`);
  assert.equal(same, true);
});
