// What the player started stays visible in the real window: a purchase the site holds back while
// the player goes to another page (its outcome shows there, once; back on the shop it shows as
// under way and is not sent again), and a patch run paused on the install page (its last
// progress counts the partial files it keeps). Needs a launcher whose UI is a test build
// (BRISVALE_UI_TEST_BUILD=ON); with a production UI it fails.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, statSync } from "node:fs";
import path from "node:path";

import webdriver from "selenium-webdriver";

import { startFixtureSite, startLauncher, waitFor } from "./harness.js";
import { scratch } from "./native_support.js";
import { click, clickText, exists, isOff, openTestUi, pageFailure, signIn, text } from "./page.js";
import { startSlowPatchMirror } from "./play_support.js";

const { By } = webdriver;

const cleanups = [];
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

const PURCHASE = "/launcher_api/shop/purchase";

const pathname = (app) => app.driver.executeScript("return location.pathname");

async function purchasesReceived(site) {
  const reply = await fetch(`${site.origin}/__fixture/requests?path=${encodeURIComponent(PURCHASE)}`);
  return (await reply.json()).requests.filter((r) => r.path === PURCHASE).length;
}

const holdPurchases = (site, delayMs) =>
  fetch(`${site.origin}/__fixture/delays`, { method: "PUT", body: JSON.stringify({ path: PURCHASE, delayMs }) });

/** Every toast on show, as its kind and text. */
const toasts = (app) =>
  app.driver.executeScript(
    "return [...document.querySelectorAll('[data-testid=shop-toast]')].map((t) => [t.dataset.kind, t.textContent])",
  );

/** The install page's byte counts as the progress panel writes them (formatBytes of the page). */
function formatBytes(n) {
  if (n < 1024) return `${n} B`;
  if (n < 1024 ** 2) return `${(n / 1024).toFixed(1)} KB`;
  if (n < 1024 ** 3) return `${(n / 1024 ** 2).toFixed(1)} MB`;
  return `${(n / 1024 ** 3).toFixed(2)} GB`;
}

/** The length of a file under `dir`, or null where there is none. */
function lengthOf(dir, relative) {
  const file = path.join(dir, relative);
  return existsSync(file) ? statSync(file).size : null;
}

/** The lengths of the partial files of `files` in `dir` (0 where there is none). */
const partials = (dir, files) => files.map((f) => lengthOf(dir, `${f.path}.partial`) ?? 0);

/** What a run leaves for the next one: the files in place, and the partial files of the others. */
const keptBytes = (dir, files) =>
  files.reduce(
    (sum, f) =>
      sum + (lengthOf(dir, f.path) === f.bytes.length ? f.bytes.length : (lengthOf(dir, `${f.path}.partial`) ?? 0)),
    0,
  );

test("a purchase left under way, and a paused patch run's kept bytes", async () => {
  const site = await startFixtureSite();
  cleanups.push(() => site.stop());
  const files = [1, 2, 3].map((n) => ({ path: `Data/patch-${n}.MPQ`, bytes: Buffer.alloc(6 * 1024 * 1024, n) }));
  const mirror = await startSlowPatchMirror(files);
  cleanups.push(() => mirror.stop());
  const install = scratch("e2e-paused-install");
  cleanups.push(() => install.remove());
  const app = await startLauncher();
  cleanups.push(() => app.stop());
  try {
    await openTestUi(app, { cmsBase: site.origin, patchMirror: mirror.origin });
    if (await exists(app, "[data-testid=language-picker]")) await clickText(app, "Continue");
    await signIn(app, "aria", "correct horse battery");
    await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
    await purchaseLeftUnderWay(app, site);
    await pausedRun(app, install.dir, files);
  } catch (e) {
    throw await pageFailure(app, "left-under-way-failure", e);
  }
});

async function buyTheHoundPup(app) {
  await clickText(app, "Shop", "a");
  await click(app, "[data-testid=shop-item-2] [data-testid=shop-buy]");
  await waitFor("the purchase dialog", () => exists(app, "[data-testid=purchase-dialog]"));
  await click(app, "[data-testid=purchase-confirm]");
  await waitFor("the purchase sending", async () => (await text(app, "[data-testid=purchase-confirm]")) === "Sending…");
  // The dialog covers the header: it is closed before the player can go anywhere.
  await clickText(app, "Cancel");
}

async function purchaseLeftUnderWay(app, site) {
  const sent = 'Sent "Core Hound Pup" to Thalindra via in-game mail.';

  // Left, then back on the shop while the site still holds the purchase: it shows as under way.
  await holdPurchases(site, 10_000);
  await buyTheHoundPup(app);
  await clickText(app, "Home", "a");
  await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
  await clickText(app, "Shop", "a");
  await waitFor("the purchase under way, shown again", () => exists(app, "[data-testid=purchase-dialog]"));
  assert.equal(await text(app, "[data-testid=purchase-confirm]"), "Sending…");
  assert.equal(await isOff(app, "[data-testid=purchase-confirm]"), true, "Confirm presses nothing while it sends");
  assert.match(await text(app, "[data-testid=purchase-dialog]"), /Core Hound Pup/);
  await waitFor("the answer", async () => (await toasts(app)).length > 0, 20_000);
  assert.deepEqual(await toasts(app), [["ok", sent]]);
  assert.equal(await exists(app, "[data-testid=purchase-dialog]"), false);
  assert.equal(await purchasesReceived(site), 1, "one purchase sent");

  // Left for good: the answer shows on the page the player went to.
  await holdPurchases(site, 6_000);
  await waitFor("the first toast gone", async () => (await toasts(app)).length === 0);
  await buyTheHoundPup(app);
  await clickText(app, "Home", "a");
  await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
  assert.deepEqual(await toasts(app), [], "the answer is still out when the player leaves");
  await waitFor("the answer on the home page", async () => (await toasts(app)).length > 0, 20_000);
  assert.equal(await pathname(app), "/home");
  assert.deepEqual(await toasts(app), [["ok", sent]]);
  assert.equal(await purchasesReceived(site), 2);
  await holdPurchases(site, 0);
}

async function pausedRun(app, installDir, files) {
  await clickText(app, "Repair", "a");
  await waitFor("the install page", () => exists(app, "[data-testid=install-page]"));
  await app.call("__test.queueDialogAnswers", [installDir]);
  await clickText(app, "Pick folder");
  await waitFor("the folder chosen", async () =>
    app.driver.executeScript("return document.getElementById('install-dir').value === arguments[0]", installDir),
  );
  await app.collectEvents("patcher:progress");
  await click(app, "[data-testid=install-start]");
  // Every file has a good piece in its partial file before the pause.
  await waitFor("a piece of every file", () => partials(installDir, files).every((n) => n >= 512 * 1024));
  await clickText(app, "Pause");
  await waitFor("the run cancelled", async () => {
    const events = await app.events("patcher:progress");
    return events.at(-1)?.payload.status === "cancelled";
  });
  const kept = keptBytes(installDir, files);
  assert.ok(
    partials(installDir, files).some((n) => n > 0),
    "a partial file is kept",
  );
  const total = files.reduce((a, f) => a + f.bytes.length, 0);
  const last = (await app.events("patcher:progress")).at(-1).payload;
  assert.equal(last.overallBytesDone, kept, "the last event counts the partial files kept");
  const overall = () =>
    app.driver.findElement(By.xpath("//dt[normalize-space(.)='Overall:']/following-sibling::dd[1]")).getText();
  await waitFor(
    "the page showing the last event",
    async () => (await text(app, "[data-testid=install-progress] span")) === "cancelled",
  );
  assert.equal(await overall(), `${formatBytes(kept)} / ${formatBytes(total)}`);
}
