// What the page's main area shows, and what the keys reach, in the real window in German at the
// smallest window (900 × 600): another page opened from a page scrolled down by the wheel shows
// from its top, by the mouse and by the keyboard; a tab whose panel is shorter than the offset is
// not drawn above the view; the live feed, which holds no control, is read to its end by keys
// alone; and a section drawn above the keyboard's focus leaves it in view. Against the fixture
// web site; needs a test build of the UI (BRISVALE_UI_TEST_BUILD=ON).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import webdriver from "selenium-webdriver";

import { startFixtureSite, startLauncher, sleep, waitFor } from "./harness.js";
import { click, exists, germanSmallWindow, open, openTestUi, pageFailure, signIn, text, wheelDown } from "./page.js";

const { By, Key } = webdriver;

const cleanups = [];
let app;
before(async () => {
  const site = await startFixtureSite();
  cleanups.push(() => site.stop());
  app = await startLauncher();
  cleanups.push(() => app.stop());
  await openTestUi(app, { cmsBase: site.origin, realmlistHost: "127.0.0.1" });
  await germanSmallWindow(app);
  await signIn(app, "aria", "correct horse battery");
  await waitFor("the home page", () => exists(app, "[data-testid=home-page]"), 30000);
});
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

async function road(name, walk) {
  try {
    await walk();
  } catch (e) {
    throw await pageFailure(app, `scrolling-${name}`, e);
  }
}

const press = (key) => app.driver.actions().sendKeys(key).perform();
const mainScroll = () =>
  app.driver.executeScript(
    "const m = document.querySelector('main'); return { top: m.scrollTop, end: m.scrollHeight - m.clientHeight }",
  );

/**
 * Where the element of `css` stands against the main area's view: "in view" when it shows whole,
 * else its edges and the view's.
 */
const placeInMain = (css) =>
  app.driver.executeScript(
    `const el = document.querySelector(arguments[0]);
     if (!el) return "missing";
     const v = document.querySelector('main').getBoundingClientRect();
     const r = el.getBoundingClientRect();
     return r.top >= v.top - 1 && r.bottom <= v.bottom + 1 ? "in view" : { top: r.top, bottom: r.bottom, view: [v.top, v.bottom] };`,
    css,
  );

/** The header's link with the text `label`. */
const NAV_LINK = "[...document.querySelectorAll('header a')].find((a) => a.textContent.trim() === arguments[0])";

async function homeScrolledDown() {
  await app.driver.executeScript(`${NAV_LINK}.click()`, "Start");
  await waitFor("the home page", () => exists(app, "[data-testid=home-page] [data-testid=play-button]"), 30000);
  await waitFor("the home page's widgets", () => exists(app, "[data-testid=widget-top-guilds] li"), 30000);
  assert.ok((await wheelDown(app, 1000)) > 500, "the home page is scrolled far down");
}

test("a page opened from a page scrolled down shows from its top, by the mouse and by the keyboard", () =>
  road("page-top", async () => {
    for (const [label, heading, byKeys] of [
      ["Charaktere", "Charaktere", false],
      ["Puls", "Server-Geschehen", true],
      ["Änderungen", "Änderungen", false],
    ]) {
      await homeScrolledDown();
      if (byKeys) {
        await app.driver.executeScript(`${NAV_LINK}.focus()`, label);
        await press(Key.ENTER);
      } else {
        await app.driver.findElement(By.xpath(`//header//a[normalize-space(.)=${JSON.stringify(label)}]`)).click();
      }
      await waitFor(`the page ${label}`, async () => (await text(app, "main h1")) === heading, 20000);
      await sleep(500);
      assert.equal(await placeInMain("main h1"), "in view", `the heading of ${label} shows`);
      assert.equal((await mainScroll()).top, 0, `${label} shows from its top`);
      if (byKeys) {
        const focused = await app.driver.executeScript(
          "const a = document.activeElement; return a.tagName === 'H1' && a.matches(':focus-visible')",
        );
        assert.equal(focused, true, `the focus ring is on the heading of ${label}`);
      }
    }
  }));

test("a tab whose panel is shorter than the offset it was chosen at is drawn whole, not above the view", () =>
  road("short-tab", async () => {
    await open(app, "/armory/Thalindra");
    await waitFor("the armory sheet", () => exists(app, "[data-testid=armory-tab-professions]"), 20000);
    await sleep(500);
    assert.ok((await wheelDown(app, 120)) > 60, "the sheet is scrolled down a little, its tabs still in view");
    await click(app, "[data-testid=armory-tab-professions]");
    await waitFor("the professions tab", () =>
      exists(app, "[data-testid=armory-panel] h2, [data-testid=armory-panel] h3"),
    );
    await sleep(500);
    const { top, end } = await mainScroll();
    assert.ok(top <= end, `the offset (${top}) lies within the content (up to ${end})`);
    assert.equal(await placeInMain("[data-testid=armory-back]"), "in view", "the sheet shows from its top again");
  }));

test("the live feed, with no control in it, is read to its end by keys alone", () =>
  road("pulse-by-keys", async () => {
    await app.driver.executeScript(`${NAV_LINK}.focus()`, "Puls");
    await press(Key.ENTER);
    await waitFor("the live feed's entries", () => exists(app, "[data-testid=pulse-row]"), 20000);
    const last = "[data-testid=pulse-row]:last-of-type";
    assert.notEqual(await placeInMain(last), "in view", "the feed's last entry starts below the fold");
    // Tab leaves the heading for the header; the feed's area is a Tab stop further on.
    let inMain = false;
    for (let i = 0; i < 20 && !inMain; i++) {
      await press(Key.TAB);
      inMain = await app.driver.executeScript("return document.activeElement === document.querySelector('main')");
    }
    assert.ok(inMain, "Tab reaches the feed's scrolling area");
    const name = await app.driver.executeScript("return document.activeElement.getAttribute('aria-label')");
    assert.ok(name, "the area is named");
    await press(Key.PAGE_DOWN);
    await press(Key.END);
    // The keys scroll smoothly: waited for until the scroll rests at the area's end.
    await waitFor("the area scrolled to its end", async () => {
      const { top, end } = await mainScroll();
      return top === end;
    });
    assert.equal(await placeInMain(last), "in view", "the feed's last entry shows whole");
  }));

test("a section drawn above the keyboard's focus leaves it in view; a click's focus stays where the layout puts it", () =>
  road("section-above-focus", async () => {
    const pick = "[data-testid=install-folder-section] button";
    const withoutFolder = async () => {
      await app.driver.executeScript(`
        const stored = JSON.parse(localStorage.getItem('brisvale.launcher') ?? '{"state": {}, "version": 2}');
        stored.state.installDir = '';
        localStorage.setItem('brisvale.launcher', JSON.stringify(stored));`);
      await open(app, "/settings");
      await waitFor("the settings page", () => exists(app, pick), 20000);
      await sleep(500);
    };

    // By keys: the button is reached with Tab, pressed with Enter; the folder's section appears above.
    await withoutFolder();
    await app.call("__test.queueDialogAnswers", ["/tmp"]);
    await app.driver.executeScript("document.querySelector(arguments[0]).focus()", pick);
    await app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
    await press(Key.TAB);
    assert.equal(await placeInMain(pick), "in view", "the button shows as it is reached");
    await press(Key.ENTER);
    await waitFor("the high-definition section", () => exists(app, "[data-testid=hd-section]"), 10000);
    await sleep(500);
    assert.equal(await placeInMain(pick), "in view", "the button pressed by keys is still in view");
    assert.equal(
      await app.driver.executeScript("return document.activeElement === document.querySelector(arguments[0])", pick),
      true,
      "the focus is still on it",
    );

    // By the pointer: nothing scrolls to follow it.
    await withoutFolder();
    await app.call("__test.queueDialogAnswers", ["/tmp"]);
    await app.driver.executeScript("document.querySelector(arguments[0]).scrollIntoView({ block: 'end' })", pick);
    await sleep(300);
    const before = (await mainScroll()).top;
    await click(app, pick);
    await waitFor("the high-definition section", () => exists(app, "[data-testid=hd-section]"), 10000);
    await sleep(500);
    assert.equal((await mainScroll()).top, before, "a click's section moves the page, not the view");
  }));
