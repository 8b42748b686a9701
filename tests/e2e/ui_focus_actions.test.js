// The keyboard focus follows the player's own actions, in the real window, in German at the
// smallest window (900 × 600), each case by mouse and by keyboard:
// - a long list (2,000 shop items, 2,000 mounts) keeps the focused entry while the player scrolls
//   it away with the wheel: the focus stays, the list stays where it was scrolled, Tab goes on
//   from the entry; a dialog whose opener was drawn anew (the grid re-flowed by a wider window)
//   gives the focus to the same entry's new button;
// - what the player did after a press is kept: a click on the heading while a vote is out, a
//   selection of the caption's text while a sign-in is out;
// - the focus lands on a control, or on a place no key presses, after every step the player took:
//   the update notice's Later (the sign-in field) and Install & restart (the notice itself), a
//   sign-in (Play), a navigation (the page's heading), a sign-out (the sign-in field), an
//   administrator's save (its Save keeps it), the game running (Play keeps it while pending), a
//   box of web-site HTML that stops scrolling sideways (it keeps the focus);
// - the settings page: the HD switch is green while the patch is enabled, and an action's message
//   comes into view.
// Against the fixture web site, a loopback patch mirror and a fake Wine; needs a test build of
// the UI (BRISVALE_UI_TEST_BUILD=ON).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";

import webdriver from "selenium-webdriver";

import { sleep, waitFor } from "./harness.js";
import {
  click,
  clickText,
  exists,
  fillSignIn,
  isOff,
  isOn,
  open,
  pageFailure,
  shot,
  type,
  voteSiteIds,
  wheelDown,
  mainScrollTop,
  tabTo,
} from "./page.js";
import { startPlayWorld } from "./play_support.js";
import { testSigner } from "./update_support.js";

const { By, Key } = webdriver;

const ENTRIES = 2000;
/** A table wider than a changelog card at 900 px (about 810 px inside) that fits at 1,100 px (about 854). */
const TABLE_WIDTH = 830;

let world;
let app;
let site;
let installDir;
let wineLog;
before(async () => {
  world = await startPlayWorld({
    editData: (data) => {
      data.shop.items = Array.from({ length: ENTRIES }, (_, i) => ({
        ...data.shop.items[i % data.shop.items.length],
        id: 10_000 + i,
        name: `Ware ${i}`,
        deliverable: true,
      }));
      const mounts = data.armory.Thalindra.collections.mounts;
      data.armory.Thalindra.collections.mounts = Array.from({ length: ENTRIES }, (_, i) => ({
        ...mounts[i % mounts.length],
        spellId: 100_000 + i,
        name: `Mount ${i}`,
      }));
      data.changelog.unshift({
        ...data.changelog[0],
        id: 99_999,
        title: "Wide table",
        content: `<table width="${TABLE_WIDTH}"><tr><td>A table that is wider than its card at the smallest window</td></tr></table>`,
      });
      return data;
    },
    wineSeconds: "4",
    prepare: ({ site, installDir, atStop }) => {
      // The HD patch in place: the settings page's switch reads "enabled".
      mkdirSync(path.join(installDir, "Data", "Cache"), { recursive: true });
      writeFileSync(path.join(installDir, "Data", "Cache", "SoundCache-patch-15595.mpq"), "hd");
      const signer = testSigner();
      atStop(() => signer.remove());
      return {
        BRISVALE_TEST_UPDATE_FEED: `${site.origin}/launcher-updates/latest.json`,
        BRISVALE_TEST_UPDATE_PUBKEY: signer.publicKeyBase64,
      };
    },
  });
  ({ app, site, installDir, wineLog } = world);
  await app.driver.executeScript(
    "localStorage.setItem('brisvale.i18n', JSON.stringify({ state: { locale: 'de', hasChosen: true }, version: 0 }))",
  );
  await setWindow(900);
  await app.call("__test.focusWindow");
  await waitFor("the window's focus", () => app.driver.executeScript("return document.hasFocus()"));
});
after(async () => {
  await world?.stop();
});

/** Sizes the window `width` × 600 and reloads nothing; waits until the page sees the size. */
async function setWindow(width) {
  await app.driver.manage().window().setRect({ width, height: 600 });
  await waitFor(`a window of ${width} × 600`, () =>
    app.driver.executeScript("return innerWidth === arguments[0] && innerHeight === 600", width),
  );
}

/** What holds the focus: "body", else its test id, name, title or text; its entry; whether its ring shows. */
const focusedNow = () =>
  app.driver.executeScript(`
    const a = document.activeElement;
    if (!a || a === document.body || a === document.documentElement) return { on: "body", entry: "", shown: false };
    const on = a.getAttribute("title") || a.getAttribute("data-testid") || a.getAttribute("name") ||
      a.textContent.trim() || a.tagName.toLowerCase();
    const entry = a.parentElement?.closest("[data-testid]")?.getAttribute("data-testid") ?? "";
    return { on, tag: a.tagName.toLowerCase(), entry, shown: a.matches(":focus-visible") };`);

/**
 * Waits for the focus on `expected` ({on, entry?, tag?}, a text or pattern for `on`); `byKeys`:
 * the player got there with the keyboard, so its focus ring shows.
 */
async function expectFocus(expected, when, { byKeys = false } = {}) {
  const want = typeof expected === "object" && !(expected instanceof RegExp) ? expected : { on: expected };
  const fits = (v, w) => w === undefined || (w instanceof RegExp ? w.test(v) : v === w);
  const matches = (now) =>
    fits(now.on, want.on) && fits(now.entry, want.entry) && fits(now.tag, want.tag) && (now.shown || !byKeys);
  try {
    await waitFor(`the focus on ${JSON.stringify(want)} ${when}`, async () => matches(await focusedNow()), 8000);
  } catch (e) {
    e.message += ` (it is on ${JSON.stringify(await focusedNow())})`;
    throw e;
  }
}

/** The focus stays on the element `keep` describes for a while (nothing moves it). */
async function focusStays(keep, when) {
  const expected = await focusedNow();
  assert.deepEqual(
    { on: expected.on, entry: expected.entry },
    { on: keep.on, entry: keep.entry ?? expected.entry },
    `the focus ${when}`,
  );
  for (let i = 0; i < 10; i++) {
    await sleep(100);
    assert.deepEqual(await focusedNow(), expected, `the focus stays ${when}`);
  }
}

const press = (key) => app.driver.actions().sendKeys(key).perform();
const shiftTab = () => app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();

/** Presses the element of `css` with the mouse ("click") or with Enter after reaching it with Tab. */
async function pressOn(css, how) {
  if (how === "click") return click(app, css);
  await tabTo(app, css);
  await press(Key.ENTER);
}

const HOWS = [
  ["click", false],
  ["Enter", true],
];

/** Holds the fixture site's replies to exactly `where` (a path) back for `delayMs` (0 ends it). */
const holdReplies = (where, delayMs) =>
  fetch(`${site.origin}/__fixture/delays`, { method: "PUT", body: JSON.stringify({ path: where, delayMs }) });

async function road(name, walk) {
  try {
    await walk();
  } catch (e) {
    throw await pageFailure(app, `focus-actions-${name}`, e);
  } finally {
    // A case that failed with the window widened leaves the next one the smallest window again.
    await setWindow(900).catch(() => undefined);
  }
}

const scrollTop = () => mainScrollTop(app);
const focusWhole = () =>
  app.driver.executeScript(
    `const v = document.querySelector('main').getBoundingClientRect();
     const r = document.activeElement.getBoundingClientRect();
     return r.top >= v.top - 1 && r.bottom <= v.bottom + 1;`,
  );

const phase = () => app.driver.executeScript("return document.querySelector('[data-testid=home-page]')?.dataset.phase");
const waitForPhase = (name, ms = 30000) =>
  waitFor(`the flow's phase ${name}`, async () => (await phase()) === name, ms);

test("the update notice's Later hands the focus to the sign-in field, Install & restart to the notice", () =>
  road("update-notice", async () => {
    for (const [button, how, byKeys] of [
      ["Later", "click", false],
      ["Install & restart", "Enter", true],
      ["Later", "Enter", true],
      ["Install & restart", "click", false],
    ]) {
      // A package whose signature cannot be read: the installation fails, nothing is replaced.
      const res = await fetch(`${site.origin}/__fixture/update`, {
        method: "PUT",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({
          version: "0.1.18",
          packageBase64: Buffer.from("not a launcher").toString("base64"),
          signature: Buffer.from("not a signature").toString("base64"),
        }),
      });
      assert.ok(res.ok);
      await open(app, "/login");
      const css = `[data-testid=update-toast] button`;
      await waitFor("the update notice", () => exists(app, "[data-testid=update-toast] .btn-primary"), 20000);
      const target = await app.driver.executeScript(
        `const b = [...document.querySelectorAll(arguments[0])].find((b) => b.textContent.trim() === arguments[1]);
         b.setAttribute("data-pressed", ""); return true;`,
        css,
        button,
      );
      assert.ok(target);
      await pressOn("[data-pressed]", how);
      if (button === "Later") {
        await waitFor("the notice gone", async () => !(await exists(app, "[data-testid=update-toast]")));
      } else {
        await waitFor("the installation's failure", () => exists(app, "[data-testid=update-error]"), 20000);
      }
      // Install goes with the offer: the notice itself, which no key presses, takes the focus.
      await expectFocus(button === "Later" ? "username" : "update-toast", `after ${button} (${how})`, { byKeys });
    }
    await shot(app, "focus-actions-update-failed-de");
    await fetch(`${site.origin}/__fixture/update`, { method: "DELETE" });
    await open(app, "/login");
  }));

test("a selection made while a sign-in is out stays, and so does a field the player moved to", () =>
  road("sign-in-selection", async () => {
    await signedOut();
    await holdReplies("/launcher_api/login", 1500);
    try {
      // Mouse: the caption's text selected with a double click while the request is out.
      await fillSignIn(app, "aria", "not the password");
      await click(app, "[data-testid=login-form] button[type=submit]");
      const caption = await app.driver.findElement(By.xpath("//p[normalize-space()='Sign in to continue']"));
      await app.driver.actions().doubleClick(caption).perform();
      const selected = () => app.driver.executeScript("return String(getSelection())");
      assert.notEqual(await selected(), "");
      const chosen = await focusedNow();
      await waitFor("the failure", () => exists(app, "[data-testid=login-error]"), 10000);
      await focusStays(chosen, "after the failure (text selected)");
      assert.notEqual(await selected(), "", "the selection is kept");

      // Keyboard: Enter in the password field, then Shift+Tab to the name while the request is out.
      await type(app, "input[name=password]", "still not it");
      await press(Key.ENTER);
      await shiftTab();
      await expectFocus("username", "moved to by the player", { byKeys: true });
      await waitFor("the second failure", async () => {
        const texts = await app.driver.executeScript(
          "return document.querySelector('[data-testid=login-error]')?.textContent ?? ''",
        );
        return texts !== "" && !(await isOff(app, "[data-testid=login-form] button[type=submit]"));
      });
      await focusStays({ on: "username" }, "after the failure (Shift+Tab)");
    } finally {
      await holdReplies("/launcher_api/login", 0);
    }
  }));

/** Signs out (by the header's button) unless the sign-in page shows already. */
async function signedOut() {
  await open(app, "/home");
  const signedIn = await waitFor("the sign-in form or the header", async () => {
    if (await exists(app, "[data-testid=login-form]")) return "no";
    return (await exists(app, "[data-testid=sign-out]")) ? "yes" : null;
  });
  if (signedIn === "yes") await click(app, "[data-testid=sign-out]");
  await waitFor("the sign-in form", () => exists(app, "[data-testid=login-form]"));
}

/** Signs in as `who` by mouse or keyboard (with the code when the account has one). */
async function signInAs(who, how) {
  const account = {
    aria: { password: "correct horse battery" },
    bram: { password: "s3cret-pass-äöü", code: "246810" },
  }[who];
  await fillSignIn(app, who, account.password);
  if (how === "click") await click(app, "[data-testid=login-form] button[type=submit]");
  else {
    await app.driver.executeScript("document.querySelector('input[name=password]').focus()");
    await press(Key.ENTER);
  }
  if (account.code) {
    await waitFor("the code form", () => exists(app, "[data-testid=code-form]"));
    await expectFocus("code", "when the code form shows");
    await app.driver.findElement(By.css("input[name=code]")).sendKeys(account.code);
    if (how === "click") await click(app, "[data-testid=code-form] button[type=submit]");
    else await press(Key.ENTER);
  }
  await waitFor("the home page", () => exists(app, "[data-testid=home-page]"), 20000);
}

test("a sign-in puts the focus on Play, a sign-out on the sign-in field, a navigation on the page's heading", () =>
  road("pages", async () => {
    await signedOut();
    for (const [who, how, byKeys] of [
      ["aria", "click", false],
      ["bram", "Enter", true],
    ]) {
      await signInAs(who, how);
      await expectFocus("play-button", `after the sign-in (${who}, ${how})`, { byKeys });
      await shot(app, `focus-actions-home-${who}-de`);

      // A navigation, then Sign out, each by the same hand.
      for (const [link, heading] of [
        ["/shop", "Shop"],
        ["/settings", "Einstellungen"],
      ]) {
        await pressOn(`nav a[href='${link}']`, how);
        await expectFocus({ on: heading, tag: "h1" }, `after the link to ${link} (${how})`, { byKeys });
      }
      await pressOn("[data-testid=sign-out]", how);
      await waitFor("the sign-in page", () => exists(app, "[data-testid=login-form]"));
      await expectFocus("username", `after Sign out (${how})`, { byKeys });
    }
  }));

test("an administrator's saved setting leaves the focus on its Save", () =>
  road("admin", async () => {
    await signedOut();
    await signInAs("bram", "click");
    for (const [how, byKeys, value] of [
      ["click", false, "80"],
      ["Enter", true, "85"],
    ]) {
      await open(app, "/admin");
      const field = "[data-testid=admin-edit-max_level]";
      await waitFor("the Level cap setting", () => exists(app, field), 20000);
      await type(app, field, value);
      await pressOn("[data-testid=admin-save-max_level]", how);
      await waitFor("Saved ✓", async () =>
        /Saved/.test(await app.driver.findElement(By.css("[data-testid=admin-save-max_level]")).getText()),
      );
      // Off once saved ("Saved ✓"), Save keeps the focus: a second press saves nothing.
      await expectFocus("admin-save-max_level", `after Save (${how})`, { byKeys });
    }
    await shot(app, "focus-actions-admin-saved-de");
  }));

test("a click or a key while a vote is out leaves the focus where the player put it", () =>
  road("vote", async () => {
    await open(app, "/vote");
    const sites = await voteSiteIds(app);
    for (const [how, siteId] of [
      ["click", sites[0]],
      ["Enter", sites[1]],
    ]) {
      const button = `[data-testid=${siteId}] [data-testid=vote-button]`;
      await holdReplies(`/launcher_api/vote/${siteId.slice("vote-site-".length)}/record`, 2000);
      const before = await scrollTop();
      await pressOn(button, how);
      await waitFor("the vote out", () => isOff(app, button));
      // The player goes on: a click on the page's heading, or Tab to the next control.
      if (how === "click") await app.driver.findElement(By.css("main h1")).click();
      else await press(Key.TAB);
      const chosen = await focusedNow();
      assert.ok(chosen.on !== "vote-button" || chosen.entry !== siteId, "the player moved the focus away");
      await waitFor("the vote answered", () => isOn(app, button));
      await focusStays(chosen, `after the vote answered (${how})`);
      // The answer's lines push the control Tab went to down: the view follows it only as far as
      // keeps it whole, never back up to the vote.
      const after = await scrollTop();
      if (how === "click") assert.equal(after, before, "the page did not scroll");
      else {
        assert.ok(after >= before, `the page did not scroll back up (${before} → ${after})`);
        assert.ok(await focusWhole(), "the control Tab went to shows whole");
      }
    }
  }));

/** Marks the element `find` (a page script returning it) for the steps that follow. */
const mark = (find) =>
  app.driver.executeScript(
    `document.querySelectorAll("[data-pressed]").forEach((e) => e.removeAttribute("data-pressed"));
     const el = (${find})(); el.setAttribute("data-pressed", ""); return true;`,
  );

const LISTS = [
  {
    name: "shop",
    show: async () => {
      await open(app, "/shop");
      await waitFor(
        "the shop's grid",
        () => exists(app, "[data-testid=shop-item-10002] [data-testid=shop-buy]"),
        20000,
      );
    },
    // The third item's Buy (the second row at 900 px); a dialog opens and is closed with Escape.
    entry: "shop-item-10002",
    control: "[data-testid=shop-item-10002] [data-testid=shop-buy]",
    focus: { on: "shop-buy", entry: "shop-item-10002" },
    opensDialog: true,
    next: { on: "shop-buy", entry: "shop-item-10003" },
  },
  {
    name: "armory collections",
    show: async () => {
      await open(app, "/armory/Thalindra");
      await click(app, "[data-testid=armory-tab-collections]");
      await waitFor("the mounts", () => exists(app, "[title='Mount 12']"), 20000);
    },
    entry: "Mount 12",
    control: "[data-testid=collection-tile][title='Mount 12']",
    focus: { on: "Mount 12" },
    opensDialog: false,
    next: { on: "Mount 13" },
  },
];

test("a long list keeps the focused entry while the player scrolls it away, and Tab goes on from it", () =>
  road("lists", async () => {
    for (const list of LISTS) {
      for (const [how, byKeys] of HOWS) {
        await list.show();
        if (list.opensDialog) {
          await pressOn(list.control, how);
          await waitFor("the purchase dialog", () => exists(app, "[data-testid=purchase-dialog]"));
          await press(Key.ESCAPE);
          await waitFor("the dialog closed", async () => !(await exists(app, "[data-testid=purchase-dialog]")));
        } else if (how === "click") {
          await click(app, list.control);
        } else {
          await tabTo(app, list.control);
        }
        // A keyboard closing of the dialog shows the ring; a click never does.
        await expectFocus(list.focus, `on the ${list.name}'s entry (${how})`, { byKeys });
        const scrolled = await wheelDown(app, 4000);
        assert.ok(scrolled > 2500, `the ${list.name} stays scrolled down where the wheel took it (at ${scrolled})`);
        await focusStays(list.focus, `on the ${list.name}'s entry out of view (${how})`);
        assert.equal(await scrollTop(), scrolled, `the ${list.name} stays where it was scrolled (${how})`);
        await shot(app, `focus-actions-${list.name.replace(/ /g, "-")}-${how}-de`);
        await press(Key.TAB);
        await expectFocus(list.next, `after Tab from the ${list.name}'s entry (${how})`, { byKeys: true });
      }
    }
  }));

test("a dialog whose opener was drawn anew gives the focus to the same entry's new button", () =>
  road("opener-drawn-anew", async () => {
    for (const [how, byKeys] of HOWS) {
      await LISTS[0].show();
      await mark(`() => document.querySelector("[data-testid=shop-item-10002] [data-testid=shop-buy]")`);
      await pressOn("[data-pressed]", how);
      await waitFor("the purchase dialog", () => exists(app, "[data-testid=purchase-dialog]"));
      // Three columns from 1,024 px: the grid's rows are drawn anew with the item in another one.
      await setWindow(1100);
      await waitFor("the opener drawn anew", async () => !(await exists(app, "[data-pressed]")));
      if (how === "click") await clickText(app, "Cancel");
      else await press(Key.ESCAPE);
      await waitFor("the dialog closed", async () => !(await exists(app, "[data-testid=purchase-dialog]")));
      await expectFocus({ on: "shop-buy", entry: "shop-item-10002" }, `after the dialog closed (${how})`, { byKeys });
      await setWindow(900);
    }
  }));

test("a box of web-site HTML that stops scrolling sideways keeps the focus", () =>
  road("html-box", async () => {
    const boxCss = "[data-testid=changelog-entry] .server-html[data-keyboard-scroll]";
    for (const [how, byKeys] of HOWS) {
      await open(app, "/changelog");
      await waitFor("the wide table's box in the Tab order", () => exists(app, boxCss), 20000);
      if (how === "click") await click(app, boxCss);
      else await tabTo(app, boxCss);
      await waitFor("the box focused", () =>
        app.driver.executeScript("return document.activeElement === document.querySelector(arguments[0])", boxCss),
      );
      await setWindow(1100);
      await waitFor("the table fitting its box", () =>
        app.driver.executeScript(
          "const b = document.querySelector('[data-testid=changelog-entry] .server-html'); return b.scrollWidth <= b.clientWidth",
        ),
      );
      await sleep(300);
      assert.equal(
        await app.driver.executeScript(
          "return document.activeElement.classList.contains('server-html') && (!arguments[0] || document.activeElement.matches(':focus-visible'))",
          byKeys,
        ),
        true,
        `the box keeps the focus (${how})`,
      );
      await press(Key.TAB);
      await waitFor("the focus gone on from the box", () =>
        app.driver.executeScript("return !document.activeElement.classList.contains('server-html')"),
      );
      assert.equal(await exists(app, boxCss), false, "the box that fits leaves the Tab order once the focus left it");
      await setWindow(900);
    }
  }));

test("while the game runs the focus stays on Play, pending, and on Play once it has ended", () =>
  road("game", async () => {
    await open(app, "/home");
    await waitFor("Play", () => app.driver.findElement(By.css("[data-testid=play-button]")).isEnabled(), 20000);
    for (const [how, byKeys] of HOWS) {
      rmSync(wineLog, { force: true });
      if (how === "click") {
        await app.call("__test.queueDialogAnswers", [installDir]);
        await click(app, "[data-testid=play-button]");
        await waitFor("the first-run dialog", () => exists(app, "[data-testid=install-setup-overlay]"));
        await clickText(app, "Ich habe bereits WoW", "span");
      } else {
        await pressOn("[data-testid=play-button]", how);
      }
      await waitForPhase("running", 60000);
      await expectFocus("play-button", `while the game runs (${how})`, { byKeys });
      assert.equal(await isOff(app, "[data-testid=play-button]"), true, "Play presses nothing while the game runs");
      await shot(app, `focus-actions-game-running-${how}-de`);
      assert.ok(existsSync(wineLog), "the game was started");
      await waitForPhase("idle");
      await expectFocus("play-button", `once the game has ended (${how})`, { byKeys });
    }
  }));

test("settings: the HD switch is green while the patch is enabled, and an action's message comes into view", () =>
  road("settings", async () => {
    for (const [how] of HOWS) {
      await open(app, "/settings");
      const toggle = "[data-testid=hd-toggle][data-status=enabled]";
      await waitFor("the HD switch, enabled", () => exists(app, toggle), 20000);
      // The colour as painted: the computed one (in whatever notation) drawn into a canvas and read
      // back, once the button's colour transition has ended.
      const paint = () =>
        app.driver.executeScript(
          `const s = getComputedStyle(document.querySelector(arguments[0]));
           const ctx = document.createElement("canvas").getContext("2d");
           ctx.fillStyle = s.backgroundColor;
           ctx.fillRect(0, 0, 1, 1);
           const [r, g, b] = ctx.getImageData(0, 0, 1, 1).data;
           return { image: s.backgroundImage, r, g, b };`,
          toggle,
        );
      const green = (p) => p.image === "none" && p.g > p.r + 100 && p.g > p.b;
      try {
        await waitFor("the switch painted green, with no gradient over it", async () => green(await paint()), 5000);
      } catch (e) {
        e.message += ` (${JSON.stringify(await paint())})`;
        throw e;
      }

      await mark(
        `() => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Cache jetzt leeren")`,
      );
      await pressOn("[data-pressed]", how);
      await waitFor("the message", () => exists(app, "[data-testid=settings-status]"), 20000);
      await waitFor("the message in view", () =>
        app.driver.executeScript(
          `const r = document.querySelector("[data-testid=settings-status]").getBoundingClientRect();
           const m = document.querySelector("main").getBoundingClientRect();
           return r.top >= m.top && r.bottom <= Math.min(m.bottom, innerHeight);`,
        ),
      );
    }
    await shot(app, "focus-actions-settings-de");
  }));
