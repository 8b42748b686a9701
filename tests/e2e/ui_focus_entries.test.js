// The keyboard focus keeps to the entry the player chose, in the real window, in German at the
// smallest window (900 × 600):
// - a wishlist item removed by its "Entfernen" (by mouse and by Enter) hands the focus to the row
//   that took its place, as a row (no other item's control), so a second Enter removes nothing;
// - a wheel turned while a vote is out is the player's own action: when the vote answers, the page
//   stays where the wheel took it;
// - a setting's Revert that goes when its save lands (the player tabbed to it meanwhile) hands the
//   focus to the setting's field, never to the body;
// - the minute's refreshes (the points pill, the live feed) leave the focus on the row's control
//   that holds it, and the page where it was scrolled.
// Against the fixture web site; needs a test build of the UI (BRISVALE_UI_TEST_BUILD=ON).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import webdriver from "selenium-webdriver";

import { sleep, startFixtureSiteWith, startLauncher, waitFor } from "./harness.js";
import {
  click,
  count,
  exists,
  signInWithCode,
  germanSmallWindow,
  isOff,
  isOn,
  mainScrollTop,
  open,
  openTestUi,
  pageFailure,
  shot,
  type,
  tabTo,
  wheelDown,
} from "./page.js";

const { Key } = webdriver;

const VOTE_SITES = 12;

const cleanups = [];
let app;
let site;
before(async () => {
  site = await startFixtureSiteWith((data) => {
    // Five items on the wishlist, and twelve vote sites: pages taller than the window.
    data.transmog.wishlists.bram = data.transmog.items.slice(0, 5).map((item) => item.id);
    data.voteSites = Array.from({ length: VOTE_SITES }, (_, i) => ({
      ...data.voteSites[i % 2],
      id: 100 + i,
      name: `Site ${i + 1}`,
      imageUrl: "",
    }));
    return data;
  });
  cleanups.push(() => site.stop());
  app = await startLauncher();
  cleanups.push(() => app.stop());

  await openTestUi(app, { cmsBase: site.origin, patchMirror: site.origin, realmlistHost: "127.0.0.1" });
  await germanSmallWindow(app, () => open(app, "/login"));
  // Every interval of a minute the pages start is kept, so a test can run the minute's refresh now.
  await app.driver.executeScript(`
    const start = window.setInterval, stop = window.clearInterval;
    window.__minuteTicks = new Map();
    window.setInterval = (fn, ms, ...rest) => {
      const id = start(fn, ms, ...rest);
      if (ms === 60000) window.__minuteTicks.set(id, fn);
      return id;
    };
    window.clearInterval = (id) => {
      window.__minuteTicks.delete(id);
      stop(id);
    };`);
  // bram, an administrator, with his second factor; the page is not loaded again from here on.
  await signInWithCode(app, "bram", "s3cret-pass-äöü", "246810");
});
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

async function road(name, walk) {
  try {
    await walk();
  } catch (e) {
    throw await pageFailure(app, `focus-entries-${name}`, e);
  }
}

const press = (key) => app.driver.actions().sendKeys(key).perform();

/**
 * Goes to a page without loading the window again: by its link in the header, as the player does,
 * or (a page without one) through the window's history, as the page's own links do.
 */
async function goTo(link, ready) {
  if (await exists(app, `header a[href='${link}']`)) await click(app, `header a[href='${link}']`);
  else {
    await app.driver.executeScript(
      "history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))",
      link,
    );
  }
  await waitFor(`the page at ${link}`, () => exists(app, ready), 20000);
}

/** What holds the focus: "body", else its test id, label or text; whether its ring shows. */
const focusedNow = () =>
  app.driver.executeScript(`
    const a = document.activeElement;
    if (!a || a === document.body || a === document.documentElement) return { on: "body", shown: false };
    const on = a.getAttribute("data-testid") || a.getAttribute("aria-label") || a.textContent.trim() || a.tagName.toLowerCase();
    return { on, shown: a.matches(":focus-visible") };`);

/** Holds the fixture site's replies to exactly `where` (a path) back for `delayMs` (0 ends it). */
const holdReplies = (where, delayMs) =>
  fetch(`${site.origin}/__fixture/delays`, { method: "PUT", body: JSON.stringify({ path: where, delayMs }) });

/** The requests the fixture site received at `where`. */
const requestsTo = async (where) =>
  (await (await fetch(`${site.origin}/__fixture/requests?path=${encodeURIComponent(where)}`)).json()).requests.length;

const scrollTop = () => mainScrollTop(app);

/** The focus stays as it is now for a while: nothing moves it, nor the scroll. */
async function nothingMoves(when) {
  const focus = await focusedNow();
  const top = await scrollTop();
  for (let i = 0; i < 8; i++) {
    await sleep(100);
    assert.deepEqual({ focus: await focusedNow(), top: await scrollTop() }, { focus, top }, when);
  }
  return focus;
}

const REMOVE = "[data-testid=wishlist-item]:nth-child(3) button:last-child";

test("a wishlist item removed hands the focus to no other item, and a second Enter removes nothing", () =>
  road("wishlist", async () => {
    await goTo("/transmog", "[data-testid=wishlist-item]");
    for (const how of ["Enter", "click"]) {
      const items = await count(app, "[data-testid=wishlist-item]");
      const removes = await requestsTo("/launcher_api/account/wishlist/remove");
      const names = () =>
        app.driver.executeScript(
          "return [...document.querySelectorAll('[data-testid=wishlist-item] [data-testid=item-name]')].map((n) => n.textContent)",
        );
      const gone = (await names())[2];
      if (how === "click") await click(app, REMOVE);
      else {
        await tabTo(app, REMOVE);
        await press(Key.ENTER);
      }
      await waitFor(`the third item gone (${how})`, async () => !(await names()).includes(gone));
      assert.equal(await count(app, "[data-testid=wishlist-item]"), items - 1);
      await waitFor(`the focus on a control (${how})`, async () => (await focusedNow()).on !== "body");
      const focus = await nothingMoves(`the focus after the removal (${how})`);
      const onAControl = await app.driver.executeScript(
        "return document.activeElement.closest('[data-testid=wishlist-item] button') !== null",
      );
      assert.equal(onAControl, false, `the focus is on no item's control (${how}): ${JSON.stringify(focus)}`);
      await shot(app, `focus-entries-wishlist-${how}-de`);

      await press(Key.ENTER);
      await sleep(1000);
      assert.equal(await count(app, "[data-testid=wishlist-item]"), items - 1, `a second Enter (${how})`);
      assert.equal(await requestsTo("/launcher_api/account/wishlist/remove"), removes + 1, "one removal asked");
    }
  }));

test("a wheel turned while a vote is out keeps the page where the wheel took it when the vote answers", () =>
  road("vote-wheel", async () => {
    await goTo("/vote", "[data-testid=vote-button]");
    await waitFor("the vote sites", async () => (await count(app, "[data-testid=vote-button]")) === VOTE_SITES);
    const button = "[data-testid=vote-site-101] [data-testid=vote-button]";
    await holdReplies("/launcher_api/vote/101/record", 3000);
    try {
      await tabTo(app, button);
      await press(Key.ENTER);
      await waitFor("the vote out", () => isOff(app, button));
      const scrolled = await wheelDown(app, 2000);
      assert.ok(scrolled > 500, `the wheel scrolled the page down (to ${scrolled})`);
      await waitFor("the vote answered", () => isOn(app, button), 10000);
      await sleep(500);
      assert.equal(await scrollTop(), scrolled, "the page stays where the wheel took it");
      await nothingMoves("after the vote answered");
    } finally {
      await holdReplies("/launcher_api/vote/101/record", 0);
    }
  }));

test("a setting's Revert that goes when its save lands hands the focus to the setting's field", () =>
  road("admin-revert", async () => {
    await goTo("/admin", "[data-testid=admin-edit-motd]");
    await type(app, "[data-testid=admin-edit-motd]", "Neue Nachricht");
    await holdReplies("/launcher_api/admin/settings", 3000);
    try {
      await tabTo(app, "[data-testid=admin-save-motd]");
      await press(Key.ENTER);
      await waitFor("the save out", () => exists(app, "[data-testid=admin-save-motd][aria-busy=true]"));
      // While the save is out the focus stays on Save: one Tab on is its Revert.
      await press(Key.TAB);
      await waitFor("the focus on Revert", async () => (await focusedNow()).on === "admin-revert-motd");
      await waitFor("the save landed", async () => !(await exists(app, "[data-testid=admin-revert-motd]")), 10000);
      await waitFor("the focus on the setting's field", async () => {
        const now = await focusedNow();
        return now.on === "admin-edit-motd" && now.shown;
      });
      await shot(app, "focus-entries-admin-saved-de");
    } finally {
      await holdReplies("/launcher_api/admin/settings", 0);
    }
  }));

/** Runs every refresh of a minute the shown pages keep (the points pill, the live feed) now. */
const runMinute = () => app.driver.executeScript("for (const tick of window.__minuteTicks.values()) tick()");

test("the minute's refreshes leave the focus on the row's control that holds it, and the page where it was", () =>
  road("refresh", async () => {
    for (const [link, ready, control] of [
      ["/home", "[data-testid=news-entry]", "[data-testid=news-entry]"],
      ["/vote", "[data-testid=vote-button]", "[data-testid=vote-site-104] [data-testid=vote-button]"],
    ]) {
      await goTo(link, ready);
      await tabTo(app, control);
      const scrolled = await scrollTop();
      const pulses = await requestsTo("/launcher_api/pulse");
      const points = await requestsTo("/launcher_api/account/points");
      await runMinute();
      await waitFor(`the refreshes answered on ${link}`, async () => {
        const asked = (await requestsTo("/launcher_api/account/points")) > points;
        return asked && (link !== "/home" || (await requestsTo("/launcher_api/pulse")) > pulses);
      });
      const focus = await nothingMoves(`after the refreshes on ${link}`);
      assert.ok(focus.shown && focus.on !== "body", `the focus stays on the control (${JSON.stringify(focus)})`);
      assert.equal(await scrollTop(), scrolled, `the page stays where it was on ${link}`);
    }
  }));
