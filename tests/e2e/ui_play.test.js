// The player's road in the real window, against the fixture web site and a loopback patch
// mirror: sign in with a second factor (and Start over on the code form), home, Play (the
// first-run dialog closed and opened again from the keyboard; check, patch with visible progress,
// realm list, client language, cache, launch through a fake Wine), the game closing; the install
// page; a 401 from the site; a preference that survives a restart; in German, another account
// signing in past a code check that hangs. Needs a launcher whose UI is a test build
// (BRISVALE_UI_TEST_BUILD=ON); with a production UI it fails.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, rmSync, existsSync } from "node:fs";
import path from "node:path";

import webdriver from "selenium-webdriver";

import { APP_ORIGIN, sleep, startFixtureSite, startLauncher, waitFor } from "./harness.js";
import { fakeWine } from "./native_support.js";
import { click, clickText, exists, fillSignIn, openTestUi, pageFailure, shot, submitSignIn, type } from "./page.js";
import { makeSparseClient, startSlowPatchMirror } from "./play_support.js";

const { By, Key, Origin } = webdriver;

const cleanups = [];
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

const patchFiles = [
  { path: "Data/enGB/patch-enGB-4.MPQ", bytes: Buffer.alloc(3 * 1024 * 1024, 7), locale: "enGB" },
  { path: "Data/patch-4.MPQ", bytes: Buffer.alloc(2 * 1024 * 1024, 9) },
  { path: "Data/deDE/patch-deDE-4.MPQ", bytes: Buffer.alloc(1024 * 1024, 5), locale: "deDE" },
];

const attr = (app, css, name) =>
  app.driver.executeScript(
    `const e = document.querySelector(arguments[0]); return e ? e.getAttribute(arguments[1]) : null;`,
    css,
    name,
  );

async function signInStaying(app, username, password, code) {
  // "Stay signed in" is ticked by default: the session goes to the (test's private) keyring.
  const remember = await fillSignIn(app, username, password);
  assert.equal(await remember.isSelected(), true);
  await submitSignIn(app);
  if (code) {
    await waitFor("the code form", () => exists(app, "[data-testid=code-form]"));
    await type(app, "input[name=code]", code);
    return true;
  }
  return false;
}

/** The requests the fixture site received for exactly `where` (a path). */
async function requestsTo(site, where) {
  const reply = await fetch(`${site.origin}/__fixture/requests?path=${encodeURIComponent(where)}`);
  return (await reply.json()).requests.filter((r) => r.path === where);
}

const holdReplies = (site, where, delayMs) =>
  fetch(`${site.origin}/__fixture/delays`, { method: "PUT", body: JSON.stringify({ path: where, delayMs }) });

/** The test id of the element with the focus (its tag without one). */
const focused = (app) =>
  app.driver.executeScript(
    "const a = document.activeElement; return a ? a.dataset.testid ?? a.tagName.toLowerCase() : null;",
  );

/**
 * On the code form: Start over pressed with the mouse, with Space, and while a code check that
 * signs in is still out. Each time the sign-in form comes back with its fields as they were and
 * sends nothing by itself; the given-up check's session is signed out, so nothing of it is left
 * stored. Ends on the code form with the code typed.
 */
async function startOverRoad(app, site, code) {
  const startOver = () => app.driver.findElement(By.xpath('//button[normalize-space(.)="Start over"]'));
  const fields = () =>
    app.driver.executeScript(
      `const f = document.querySelector("[data-testid=login-form]");
       return [f.elements.username.value, f.elements.password.value, f.querySelector("input[type=checkbox]").checked];`,
    );
  let signIns = (await requestsTo(site, "/launcher_api/login")).length;
  const backOnSignInForm = async (how) => {
    await waitFor(`the sign-in form after Start over (${how})`, () => exists(app, "[data-testid=login-form]"));
    // A sign-in form sent by itself brings the code form back within a moment.
    await sleep(1000);
    assert.equal(await exists(app, "[data-testid=code-form]"), false, `the sign-in form stays (${how})`);
    assert.deepEqual(await fields(), ["bram", "s3cret-pass-äöü", true], `the fields as they were (${how})`);
    assert.equal((await requestsTo(site, "/launcher_api/login")).length, signIns, `no sign-in sent (${how})`);
  };
  const signInAgain = async () => {
    await submitSignIn(app);
    signIns++;
    await waitFor("the code form", () => exists(app, "[data-testid=code-form]"));
  };

  await startOver().click();
  await backOnSignInForm("a click");

  await signInAgain();
  await startOver().sendKeys(Key.SPACE);
  await backOnSignInForm("Space");

  // The code check is held back by the site; Start over is pressed before it answers.
  await signInAgain();
  await type(app, "input[name=code]", code);
  const checks = (await requestsTo(site, "/launcher_api/login/2fa")).length;
  const signOuts = (await requestsTo(site, "/launcher_api/logout")).length;
  await holdReplies(site, "/launcher_api/login/2fa", 2000);
  await click(app, "[data-testid=code-form] button[type=submit]");
  await waitFor("the code check sent", async () => (await requestsTo(site, "/launcher_api/login/2fa")).length > checks);
  await startOver().click();
  await backOnSignInForm("a code check out");
  await waitFor(
    "the given-up check's session signed out",
    async () => (await requestsTo(site, "/launcher_api/logout")).length > signOuts,
  );
  assert.equal(await app.invoke("auth_has_token", {}), false, "no session of the given-up check is stored");
  await holdReplies(site, "/launcher_api/login/2fa", 0);

  await signInAgain();
  await type(app, "input[name=code]", code);
}

/**
 * A code check that hangs, given up with Start over, then another account's sign-in: that
 * sign-in goes out at once, home shows its account, and once the held check lands the launcher is
 * still on that account natively, while the check's own session is ended on the site.
 */
async function signInPastAHeldCheck(app, site) {
  await signInStaying(app, "bram", "s3cret-pass-äöü", "246810");
  const checks = (await requestsTo(site, "/launcher_api/login/2fa")).length;
  const signOuts = (await requestsTo(site, "/launcher_api/logout")).length;
  await holdReplies(site, "/launcher_api/login/2fa", 5000);
  await click(app, "[data-testid=code-form] button[type=submit]");
  await waitFor("the code check sent", async () => (await requestsTo(site, "/launcher_api/login/2fa")).length > checks);
  await shot(app, "ui-sign-in-code-held-de");
  await clickText(app, "Start over");
  const remember = await fillSignIn(app, "aria", "correct horse battery");
  assert.equal(await remember.isSelected(), true);
  const signIns = (await requestsTo(site, "/launcher_api/login")).length;
  const clicked = Date.now();
  await submitSignIn(app);
  await waitFor("aria's sign-in sent", async () => (await requestsTo(site, "/launcher_api/login")).length > signIns);
  const waited = Date.now() - clicked;
  assert.ok(waited < 1000, `aria's sign-in was sent ${waited} ms after the click`);
  await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
  await waitFor(
    "aria's account name",
    async () => (await app.driver.findElement(By.css("[data-testid=account-name]")).getText()) === "Aria Windrunner",
  );

  // The held check lands: it keeps nothing and ends its own session on the site.
  await waitFor(
    "the given-up check's session ended",
    async () => (await requestsTo(site, "/launcher_api/logout")).length > signOuts,
  );
  await holdReplies(site, "/launcher_api/login/2fa", 0);
  const ended = (await requestsTo(site, "/launcher_api/logout")).at(-1);
  const endedCookie = ended.headers.find(([name]) => name.toLowerCase() === "cookie")[1];
  const bramsCheck = await fetch(`${site.origin}/launcher_api/me`, { headers: { Cookie: endedCookie } });
  assert.equal(bramsCheck.status, 401, "the given-up check's session is over on the site");
  const me = await app.invoke("auth_me", { cmsBase: site.origin });
  assert.equal(me.username, "aria", "the launcher is on aria's session");
  assert.equal(await exists(app, "[data-testid=home-page]"), true);
  await shot(app, "ui-home-after-held-check-de");
}

test("sign in with a second factor, Play to a started game, install page, 401, restart", async () => {
  const site = await startFixtureSite();
  cleanups.push(() => site.stop());
  const mirror = await startSlowPatchMirror(patchFiles);
  cleanups.push(() => mirror.stop());
  const installDir = makeSparseClient();
  cleanups.push(() => rmSync(installDir, { recursive: true, force: true }));
  const wineLog = path.join(installDir, "..", `${path.basename(installDir)}-wine.log`);
  cleanups.push(() => rmSync(wineLog, { force: true }));

  const env = {
    WINE: fakeWine,
    FAKE_WINE_LOG: wineLog,
    FAKE_WINE_SECONDS: "3",
  };
  let app = await startLauncher({ env });
  cleanups.push(() => app.stop());
  try {
    await playRoad(app, { site, mirror, installDir, wineLog, env, restart: (a) => (app = a) });
  } catch (e) {
    throw await pageFailure(app, "ui-failure", e);
  }
});

async function playRoad(app, { site, mirror, installDir, wineLog, env, restart }) {
  const testConfig = { cmsBase: site.origin, patchMirror: mirror.origin, realmlistHost: "127.0.0.1" };
  await openTestUi(app, testConfig);

  // First start: the language picker covers the sign-in page.
  await waitFor("the language picker", () => exists(app, "[data-testid=language-picker]"));
  await shot(app, "ui-language-picker");
  await clickText(app, "Continue");

  // Sign in with a second factor.
  await signInStaying(app, "bram", "s3cret-pass-äöü", "246810");
  await shot(app, "ui-sign-in-code-en");
  await startOverRoad(app, site, "246810");
  await click(app, "[data-testid=code-form] button[type=submit]");
  await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
  assert.equal(await app.driver.executeScript("return location.pathname"), "/home");
  await waitFor(
    "the account name",
    async () => (await app.driver.findElement(By.css("[data-testid=account-name]")).getText()) === "Bram Ironfist",
  );

  // Play without a folder opens the first-run dialog, here from the keyboard. Closed without a
  // folder, it hands the focus back to Play (enabled again by then), so Enter opens it anew.
  await app.call("__test.focusWindow");
  await waitFor("the window's focus", () => app.driver.executeScript("return document.hasFocus()"));
  await waitFor("Play", () => app.driver.findElement(By.css("[data-testid=play-button]")).isEnabled());
  await app.driver.executeScript("document.querySelector('[data-testid=play-button]').focus()");
  const dialogShown = () => exists(app, "[data-testid=install-setup-overlay]");
  for (const [how, close] of [
    ["Cancel", () => clickText(app, "Cancel")],
    ["Escape", () => app.driver.actions().sendKeys(Key.ESCAPE).perform()],
    ["a click outside", () => app.driver.actions().move({ origin: Origin.VIEWPORT, x: 8, y: 8 }).click().perform()],
  ]) {
    await app.driver.actions().sendKeys(Key.ENTER).perform();
    await waitFor(`the first-run dialog (before ${how})`, dialogShown);
    await close();
    await waitFor(`the dialog closed by ${how}`, async () => !(await dialogShown()));
    await waitFor(`the focus on Play after ${how}`, async () => (await focused(app)) === "play-button", 5000);
  }

  // Then the folder from the (scripted) picker: the flow runs on, and the focus stays on Play, pending.
  await app.call("__test.queueDialogAnswers", [installDir]);
  await click(app, "[data-testid=play-button]");
  await waitFor("the first-run dialog", dialogShown);
  await shot(app, "ui-first-run-setup-en");
  await clickText(app, "I already have WoW", "span");

  await waitFor(
    "the patch run",
    async () => (await attr(app, "[data-testid=home-page]", "data-phase")) === "patching",
    30000,
  );
  assert.equal(
    await app.driver.executeScript(
      "return document.activeElement === document.querySelector('[data-testid=play-button][aria-busy=true]')",
    ),
    true,
    "the focus on Play, pending while its flow runs",
  );
  await waitFor("patch progress on screen", async () => {
    const text = await app.driver.executeScript(
      "const e = document.querySelector('[data-testid=status-panel]'); return e ? e.textContent : ''",
    );
    return /\d+\.\d%/.test(text);
  });
  await shot(app, "ui-home-patching-en");

  await waitFor(
    "the game to start",
    async () => (await attr(app, "[data-testid=home-page]", "data-phase")) === "running",
    60000,
  );
  await shot(app, "ui-home-running-en");
  // The fake game runs 3 s: under the failed-start threshold, so the flow goes back to idle.
  await waitFor(
    "the game to close",
    async () => (await attr(app, "[data-testid=home-page]", "data-phase")) === "idle",
    20000,
  );

  const record = readFileSync(wineLog, "utf8");
  assert.match(record, new RegExp(`cwd=${installDir.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}`));
  assert.match(record, /Wow\.exe/);
  assert.equal(readFileSync(path.join(installDir, "Data/enGB/realmlist.wtf"), "utf8"), "set realmlist 127.0.0.1\n");
  assert.match(readFileSync(path.join(installDir, "WTF/Config.wtf"), "utf8"), /SET locale "enGB"/);
  assert.equal(readFileSync(path.join(installDir, "Data/enGB/patch-enGB-4.MPQ")).length, 3 * 1024 * 1024);
  assert.equal(
    existsSync(path.join(installDir, "Data/deDE/patch-deDE-4.MPQ")),
    false,
    "another locale's file is not fetched",
  );
  assert.equal(existsSync(path.join(installDir, "Cache/stale.wdb")), false, "the cache was cleared before launch");

  // The install page: a check of the now current folder.
  await clickText(app, "Repair", "a");
  await waitFor("the install page", () => exists(app, "[data-testid=install-page]"));
  await clickText(app, "Check");
  await waitFor("the check summary", () => exists(app, "[data-testid=install-summary]"));
  const summary = await app.driver.findElement(By.css("[data-testid=install-summary]")).getText();
  assert.match(summary, /Manifest 15595-e2e/);
  assert.match(summary, /Download: 0/);
  await shot(app, "ui-install-en");

  // The site forgets every session: the next web request gets 401 and the launcher signs out.
  await fetch(`${site.origin}/__fixture/sessions`, { method: "DELETE" });
  await clickText(app, "Home", "a");
  await waitFor("the sign-in page after a 401", () => exists(app, "[data-testid=login-page]"));
  assert.equal(await app.driver.executeScript("return location.pathname"), "/login");

  // A restart keeps the preferences: no language picker, the install folder still set.
  await app.stop({ keepHome: true });
  app = restart(await startLauncher({ env, home: app.home }));
  await app.driver.get(`${APP_ORIGIN}/login`);
  await app.waitForPage();
  await waitFor("the sign-in page", () => exists(app, "[data-testid=login-page]"));
  assert.equal(await exists(app, "[data-testid=language-picker]"), false);
  const stored = JSON.parse(await app.driver.executeScript("return localStorage.getItem('brisvale.launcher')"));
  assert.equal(stored.version, 2);
  assert.equal(stored.state.installDir, installDir);

  // The same road in German, for the pictures.
  await app.driver.executeScript(
    `localStorage.setItem('brisvale.i18n', JSON.stringify({state: {locale: 'de', hasChosen: true}, version: 0}));`,
  );
  await app.driver.navigate().refresh();
  await app.waitForPage();
  await waitFor(
    "the German sign-in page",
    async () =>
      (await app.driver.findElement(By.css("[data-testid=login-form] button[type=submit]")).getText()) === "Anmelden",
  );
  await shot(app, "ui-sign-in-de");
  await signInPastAHeldCheck(app, site);
  await waitFor("the Play button", () => exists(app, "[data-testid=play-button]"));
  await sleep(500);
  await shot(app, "ui-home-de");
  await clickText(app, "Reparieren", "a");
  await waitFor("the install page", () => exists(app, "[data-testid=install-page]"));
  await shot(app, "ui-install-de");

  // The remembered session is read back from the keyring after a restart: no sign-in needed.
  await app.stop({ keepHome: true });
  app = restart(await startLauncher({ env, home: app.home }));
  assert.equal(await app.invoke("auth_has_token"), true);
  await app.driver.get(`${APP_ORIGIN}/`);
  await app.waitForPage();
  await waitFor("the home page without signing in again", () => exists(app, "[data-testid=home-page]"));
  assert.equal(await exists(app, "[data-testid=login-page]"), false);
  await waitFor(
    "the remembered account",
    async () => (await app.driver.findElement(By.css("[data-testid=account-name]")).getText()) === "Aria Windrunner",
  );

  // Signing out removes it from the keyring: after the next restart the sign-in page shows.
  await app.invoke("auth_logout", { cmsBase: site.origin });
  await app.stop({ keepHome: true });
  app = restart(await startLauncher({ env, home: app.home }));
  assert.equal(await app.invoke("auth_has_token"), false);
  await app.driver.get(`${APP_ORIGIN}/`);
  await app.waitForPage();
  await waitFor("the sign-in page after signing out", () => exists(app, "[data-testid=login-page]"));
}
