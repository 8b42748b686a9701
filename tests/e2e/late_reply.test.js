// Answers that come long after their call: a download, or a check against a mirror that stalls,
// answers minutes later. WebKit drops the script context of the launcher's own process after ten
// seconds without a call and makes a new one for the next call, so such an answer comes under
// another context than its call came in with.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import path from "node:path";

import { sleep, startFixtureSiteWith, startLauncher, waitFor } from "./harness.js";

const NEWS_PATH = "/launcher_api/news";
// Large answers, as a news list or an armory sheet can be: the heap of the script engine holds
// them apart from its small objects.
const BODY_LENGTH = 1024 * 1024;
const HELD_CALLS = 6;
// Longer than WebKit keeps a script context without a call (ten seconds).
const QUIET_MS = 11500;
// How long the site holds each answer: past the quiet spell and the call that ends it.
const HOLD_MS = QUIET_MS + 3500;

let app;
let site;
before(async () => {
  site = await startFixtureSiteWith((data) => ({
    ...data,
    news: [{ id: 1, title: "Long read", body: "x".repeat(BODY_LENGTH), pinned: true }],
  }));
  app = await startLauncher();
});
after(async () => {
  await app?.stop();
  site?.stop();
});

function launcherLog() {
  const folder = path.join(app.env.XDG_CONFIG_HOME, "Brisvale", "logs");
  if (!existsSync(folder)) return "";
  return readdirSync(folder)
    .map((f) => readFileSync(path.join(folder, f), "utf8"))
    .join("");
}

test("answers that come after ten quiet seconds arrive whole, and the launcher goes on", async () => {
  // The page's own last call at start is the update check (its feed is on a closed loopback port).
  await waitFor("the page's update check", () => launcherLog().includes("update check failed"), 30000);
  const held = await fetch(`${site.origin}/__fixture/delays`, {
    method: "PUT",
    body: JSON.stringify({ path: NEWS_PATH, delayMs: HOLD_MS }),
  });
  assert.equal(held.status, 200);

  await app.driver.executeScript(
    `const [cmsBase, path, calls] = arguments;
     window.__late = [];
     for (let i = 0; i < calls; i++) {
       window.brisvale.invoke("cms_fetch", { cmsBase, method: "GET", path }).then(
         (v) => window.__late.push({ ok: true, length: v.news[0].body.length }),
         (e) => window.__late.push({ ok: false, error: String(e) }));
     }`,
    site.origin,
    NEWS_PATH,
    HELD_CALLS,
  );
  // Nothing calls the launcher while the site holds the answers; then one call comes in.
  await sleep(QUIET_MS);
  assert.equal(typeof (await app.call("app.getVersion")), "string");

  const late = await waitFor(
    "the held answers",
    () => app.driver.executeScript("return window.__late.length === arguments[0] ? window.__late : null", HELD_CALLS),
    HOLD_MS + 30000,
  );
  assert.deepEqual(late, Array(HELD_CALLS).fill({ ok: true, length: BODY_LENGTH }));
  // The launcher is still there and answers.
  assert.equal(await app.invoke("patcher_cancel"), null);
  assert.equal(typeof (await app.call("app.getVersion")), "string");
});
