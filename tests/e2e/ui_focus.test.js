// Where the keyboard focus goes in the real window while the work of the control that held it runs
// and when that control goes away, pressed with the mouse and from the keyboard, in German at the
// smallest window: a failed sign-in and a failed code check (the field to type again), the
// first-run dialog's steps (the new step's first control), the Play flow (Play keeps it, pending,
// while the flow runs; a Cancel pressed goes with the flow it stopped and hands it to the Play
// section), a button whose work runs (it keeps it). And a changelog's line of code wider than its
// box is reached with Tab and scrolled with the arrow keys. Against the fixture web site and a
// loopback patch mirror, with a fake Wine; needs a test build of the UI (BRISVALE_UI_TEST_BUILD=ON).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, rmSync } from "node:fs";
import path from "node:path";

import webdriver from "selenium-webdriver";

import { waitFor } from "./harness.js";
import {
  click,
  clickText,
  exists,
  germanSmallWindow,
  isOff,
  isOn,
  open,
  pageFailure,
  shot,
  type,
  voteSiteIds,
} from "./page.js";
import { startPlayWorld } from "./play_support.js";
import { wideChangelogEntry } from "./wide_changelog.js";

const { By, Key } = webdriver;

const PATCH = { path: "Data/enGB/patch-enGB-4.MPQ", bytes: Buffer.alloc(3 * 1024 * 1024, 7), locale: "enGB" };

let world;
let app;
let site;
let installDir;
let wineLog;
before(async () => {
  world = await startPlayWorld({
    editData: (data) => {
      data.changelog.unshift(wideChangelogEntry());
      return data;
    },
    patches: [PATCH],
  });
  ({ app, site, installDir, wineLog } = world);
  await germanSmallWindow(app);
});
after(async () => {
  await world?.stop();
});

/** What holds the focus: "body", else the control's test id, name or text; and whether its focus ring shows. */
const focusedNow = (app) =>
  app.driver.executeScript(`
    const a = document.activeElement;
    if (!a || a === document.body) return { on: "body", shown: false };
    const on = a.getAttribute("data-testid") || a.getAttribute("name") || a.textContent.trim() || a.tagName.toLowerCase();
    return { on, shown: a.matches(":focus-visible") };`);

/**
 * Waits for the focus on the control named `expected` (a text or a pattern); `byKeys`: the player
 * got there with the keyboard, so its focus ring shows.
 */
async function expectFocus(expected, when, { byKeys = false } = {}) {
  const matches = ({ on, shown }) =>
    (expected instanceof RegExp ? expected.test(on) : on === expected) && (shown || !byKeys);
  try {
    await waitFor(`the focus on ${expected} ${when}`, async () => matches(await focusedNow(app)), 5000);
  } catch (e) {
    e.message += ` (it is on ${JSON.stringify(await focusedNow(app))})`;
    throw e;
  }
}

const press = (key) => app.driver.actions().sendKeys(key).perform();
/**
 * Puts the focus on the element, as a start for keys pressed next; taken off first, as a Shift+Tab
 * from a button that a click focused moves nothing in the test display.
 */
const focusOn = (css) =>
  app.driver.executeScript("document.activeElement?.blur(); document.querySelector(arguments[0]).focus()", css);
const BUTTON_BY_TEXT = "[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0])";
/** Brings the focus to the button with the keyboard (from the control before it, with Tab); `name` as `focusedNow` gives it. */
async function tabTo(text, name = text) {
  await app.driver.executeScript(`document.activeElement?.blur(); ${BUTTON_BY_TEXT}.focus()`, text);
  await app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
  await press(Key.TAB);
  await expectFocus(name, "tabbed to", { byKeys: true });
}
const phase = () => app.driver.executeScript("return document.querySelector('[data-testid=home-page]')?.dataset.phase");
const waitForPhase = (name, ms = 30000) =>
  waitFor(`the flow's phase ${name}`, async () => (await phase()) === name, ms);
const CHOICE_HAVE = /^📁\s*Ich habe bereits WoW/;

async function road(name, walk) {
  try {
    await walk();
  } catch (e) {
    throw await pageFailure(app, `focus-${name}`, e);
  }
}

test("a failed sign-in or code check leaves the focus on the field to type again", () =>
  road("sign-in", async () => {
    const submit = "[data-testid=login-form] button[type=submit]";
    await waitFor("the sign-in form", () => exists(app, "[data-testid=login-form]"));
    await type(app, "input[name=username]", "aria");
    await type(app, "input[name=password]", "not the password");
    await click(app, submit);
    await waitFor("the failure", () => exists(app, "[data-testid=login-error]"));
    await expectFocus("password", "after Sign in was clicked");
    await shot(app, "focus-sign-in-failed-de");

    await focusOn("input[name=password]");
    await press(Key.TAB);
    await press(Key.TAB);
    await expectFocus("Anmelden", "tabbed to");
    await press(Key.ENTER);
    await expectFocus("password", "after Sign in was pressed with Enter", { byKeys: true });

    await type(app, "input[name=username]", "bram");
    await type(app, "input[name=password]", "s3cret-pass-äöü");
    await click(app, submit);
    await waitFor("the code form", () => exists(app, "[data-testid=code-form]"));
    await expectFocus("code", "when the code form shows");
    await type(app, "input[name=code]", "000000");
    await click(app, "[data-testid=code-form] button[type=submit]");
    await waitFor("the code's failure", () => exists(app, "[data-testid=login-error]"));
    assert.match(await app.driver.findElement(By.css("[data-testid=login-error]")).getText(), /2FA code/);
    await expectFocus("code", "after Verify was clicked");
    await shot(app, "focus-code-failed-de");

    await focusOn("input[name=code]");
    await press(Key.TAB);
    await expectFocus("Bestätigen", "tabbed to");
    await press(Key.ENTER);
    await expectFocus("code", "after Verify was pressed with Enter", { byKeys: true });

    await type(app, "input[name=code]", "246810");
    await press(Key.ENTER);
    await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
  }));

test("the first-run dialog's steps hand the focus to the new step's first control", () =>
  road("first-run", async () => {
    await waitFor("Play", () => app.driver.findElement(By.css("[data-testid=play-button]")).isEnabled());
    await tabTo("Spielen", "play-button");
    await press(Key.ENTER);
    await waitFor("the first-run dialog", () => exists(app, "[data-testid=install-setup-overlay]"));
    await expectFocus(CHOICE_HAVE, "when the dialog opens");

    // No folder is queued: the picker answers nothing, and the dialog turns to its folder step.
    await press(Key.ENTER);
    await expectFocus("Anderen Ordner wählen", "after I already have WoW was pressed with Enter", { byKeys: true });
    await shot(app, "focus-first-run-folder-step-de");
    await tabTo("Zurück");
    await press(Key.ENTER);
    await expectFocus(CHOICE_HAVE, "after Back was pressed with Enter", { byKeys: true });

    await clickText(app, "Ich habe bereits WoW", "span");
    await expectFocus("Anderen Ordner wählen", "after I already have WoW was clicked");
    await clickText(app, "Zurück");
    await expectFocus(CHOICE_HAVE, "after Back was clicked");
    await shot(app, "focus-first-run-welcome-de");

    await press(Key.ESCAPE);
    await waitFor("the dialog closed", async () => !(await exists(app, "[data-testid=install-setup-overlay]")));
    await expectFocus("play-button", "after the dialog was closed");
  }));

/** Takes the patched file away, so that the next Play runs a patch with its Cancel on screen. */
function unpatch() {
  rmSync(path.join(installDir, PATCH.path), { force: true });
  rmSync(wineLog, { force: true });
}

/** The flow moves on from the patch run (its Cancel goes) to the game, which ends after a second. */
async function playedThrough(how) {
  await waitFor(`the game started (${how})`, () => existsSync(wineLog), 60000);
  await waitForPhase("idle");
}

test("Play keeps the focus while its flow runs; a Cancel pressed hands it to the Play section once the flow has stopped", () =>
  road("play", async () => {
    // Play pressed with the mouse; the folder comes from the (scripted) picker.
    unpatch();
    await app.call("__test.queueDialogAnswers", [installDir]);
    await click(app, "[data-testid=play-button]");
    await waitFor("the first-run dialog", () => exists(app, "[data-testid=install-setup-overlay]"));
    await clickText(app, "Ich habe bereits WoW", "span");
    await waitForPhase("patching");
    await expectFocus("play-button", "while the patch runs (Play clicked)");
    await shot(app, "focus-play-patching-de");
    await playedThrough("Play clicked");
    await expectFocus("play-button", "once the game has ended (Play clicked)");

    // Play pressed from the keyboard: the same road.
    unpatch();
    await tabTo("Spielen", "play-button");
    await press(Key.ENTER);
    await waitForPhase("patching");
    await expectFocus("play-button", "while the patch runs (Play pressed with Enter)", { byKeys: true });
    await playedThrough("Play pressed with Enter");
    await expectFocus("play-button", "once the game has ended (Play pressed with Enter)", { byKeys: true });

    // Play and then Cancel clicked; both pressed with Enter.
    const enterOn = async (text, name) => {
      await tabTo(text, name);
      await press(Key.ENTER);
    };
    for (const [how, byKeys, play, cancel] of [
      ["clicked", false, () => click(app, "[data-testid=play-button]"), () => clickText(app, "Abbrechen")],
      ["pressed with Enter", true, () => enterOn("Spielen", "play-button"), () => enterOn("Abbrechen", "play-cancel")],
    ]) {
      unpatch();
      await play();
      await waitForPhase("patching");
      await expectFocus("play-button", `before Cancel is ${how}`, { byKeys });
      await cancel();
      await waitForPhase("idle");
      await expectFocus("play-section", `after Cancel was ${how}`, { byKeys });
    }
    await shot(app, "focus-play-cancelled-de");
  }));

test("a changelog's line wider than its box is reached with Tab and scrolled with the arrow keys", () =>
  road("wide-line", async () => {
    await open(app, "/changelog");
    const preCss = "[data-testid=changelog-entry] .news-body pre";
    await waitFor("the changelog's code", () => exists(app, preCss));
    const focusOnPre = () =>
      app.driver.executeScript("return document.activeElement === document.querySelector(arguments[0])", preCss);
    let tabs = 0;
    while (!(await focusOnPre())) {
      assert.ok(++tabs <= 40, "Tab reaches the wide line within 40 presses");
      await press(Key.TAB);
    }
    const pre = await app.driver.findElement(By.css(preCss));
    assert.equal(await pre.getAttribute("role"), "region");
    assert.equal(await pre.getAttribute("aria-label"), "Breiter Inhalt – mit den Pfeiltasten seitwärts scrollen");
    assert.equal(
      await app.driver.executeScript(
        "return document.querySelectorAll('.server-html [tabindex], .server-html[tabindex]').length",
      ),
      1,
      "only the box that is wider than it shows takes the focus",
    );
    const scrolled = () => app.driver.executeScript("return document.querySelector(arguments[0]).scrollLeft", preCss);
    assert.equal(await scrolled(), 0);
    await press(Key.ARROW_RIGHT);
    await waitFor("the line scrolled sideways", async () => (await scrolled()) > 0, 5000);
    await shot(app, "focus-changelog-wide-line-de");
  }));

/** Holds the fixture site's replies to exactly `where` (a path) back for `delayMs`. */
const holdReplies = (where, delayMs) =>
  fetch(`${site.origin}/__fixture/delays`, { method: "PUT", body: JSON.stringify({ path: where, delayMs }) });

/** Whether the focus is on the element of `css`, and its focus ring shows when `byKeys`. */
const focusIsOn = (css, byKeys) =>
  app.driver.executeScript(
    "const el = document.querySelector(arguments[0]); return document.activeElement === el && (!arguments[1] || el.matches(':focus-visible'));",
    css,
    byKeys,
  );
const disabled = (css) => () => isOff(app, css);
const enabled = (css) => () => isOn(app, css);

/**
 * Presses the button of `css` with the mouse ("click") or from the keyboard ("Enter", reached with
 * Tab), sees it switched off while its work runs, and sees the focus on it once it is on again.
 */
async function pressAndWait(css, how) {
  const byKeys = how === "Enter";
  if (byKeys) {
    await focusOn(css);
    await app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
    await press(Key.TAB);
    try {
      await waitFor(`${css} tabbed to`, () => focusIsOn(css, true), 5000);
    } catch (e) {
      e.message += ` (it is on ${JSON.stringify(await focusedNow(app))})`;
      throw e;
    }
    await press(Key.ENTER);
  } else {
    await click(app, css);
  }
  await waitFor(`${css} switched off while it works (${how})`, disabled(css), 10000);
  assert.ok(await focusIsOn(css, byKeys), `${css} keeps the focus while it works (${how})`);
  await waitFor(`${css} on again (${how})`, enabled(css), 60000);
  try {
    await waitFor(`the focus back on ${css} (${how})`, () => focusIsOn(css, byKeys), 5000);
  } catch (e) {
    e.message += ` (it is on ${JSON.stringify(await focusedNow(app))})`;
    throw e;
  }
}

test("a button keeps the focus while its work runs, and once it is on again, on any page", () =>
  road("busy-buttons", async () => {
    // The vote page: a vote's request held back by the site.
    await open(app, "/vote");
    const sites = await voteSiteIds(app);
    for (const [how, siteId] of [
      ["click", sites[0]],
      ["Enter", sites[1]],
    ]) {
      await holdReplies(`/launcher_api/vote/${siteId.slice("vote-site-".length)}/record`, 1500);
      await pressAndWait(`[data-testid=${siteId}] [data-testid=vote-button]`, how);
    }
    await shot(app, "focus-vote-again-de");

    // The install page: a patch run, slow enough to watch.
    await open(app, "/install");
    const start = "[data-testid=install-start]";
    for (const how of ["click", "Enter"]) {
      unpatch();
      await waitFor("the run's button", enabled(start), 10000);
      await pressAndWait(start, how);
    }
    await shot(app, "focus-install-again-de");
  }));
