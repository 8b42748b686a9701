// A remembered sign-in whose web site, at the next start, cannot be reached or answers the account
// request in a way the launcher does not expect (a 403, a redirect to its HTML sign-in page): the
// notice says which, keeps the session, and always offers a way out, a sign-out that lands on the
// sign-in page, where the player signs in again. In German at the smallest window (900 × 600), by
// mouse and by keyboard; Try again pressed with Enter while the site is still down keeps the
// focus. One launcher start: each next start is the page loaded afresh, which knows no account
// while the cookie waits in the keyring.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import webdriver from "selenium-webdriver";

import { sleep, startFixtureSite, startLauncher, waitFor } from "./harness.js";
import {
  click,
  exists,
  fillSignIn,
  germanSmallWindow,
  open,
  openTestUi,
  pageFailure,
  shot,
  submitSignIn,
  text,
} from "./page.js";
import { startSiteFront } from "./site_front.js";

const { Key } = webdriver;

const cleanups = [];
let app;
let front;
before(async () => {
  const site = await startFixtureSite();
  cleanups.push(() => site.stop());
  front = await startSiteFront(site.origin);
  cleanups.push(() => front.stop());
  app = await startLauncher();
  cleanups.push(() => app.stop());
  try {
    await openTestUi(app, { cmsBase: front.origin });
    await germanSmallWindow(app, () => open(app, "/login"));
    await signIn("mouse");
  } catch (e) {
    throw await pageFailure(app, "site-refuses-sign-in", e);
  }
});
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

const notice = "[data-session-check=unreachable]";
const press = (key) => app.driver.actions().sendKeys(key).perform();

/** What holds the focus: its test id or name ("body" for none), and " (ring)" when its ring shows. */
const focused = () =>
  app.driver.executeScript(`
    const a = document.activeElement;
    if (!a || a === document.body) return "body";
    return (a.getAttribute("data-testid") || a.getAttribute("name") || a.tagName) + (a.matches(":focus-visible") ? " (ring)" : "");`);

/** Signs in as aria, "Stay signed in" ticked, by mouse or with Enter in the password field. */
async function signIn(how) {
  const remember = await fillSignIn(app, "aria", "correct horse battery");
  assert.equal(await remember.isSelected(), true, "Stay signed in is ticked");
  if (how === "mouse") await submitSignIn(app);
  else await press(Key.ENTER);
  await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
  assert.equal(await text(app, "[data-testid=account-name]"), "Aria Windrunner");
}

/** The next start as the page meets it: loaded afresh with the remembered cookie and the site as `mode` says. */
async function nextStart(mode) {
  await front.set(mode);
  await open(app, "/home");
  await waitFor("the start-up notice", () => exists(app, notice));
  assert.equal(await app.invoke("auth_has_token", {}), true, "the session is kept");
}

/** Presses a control of the notice with the mouse, or reaches it with Tab and presses Enter. */
async function pressOn(testid, how) {
  const css = `[data-testid=${testid}]`;
  if (how === "mouse") return click(app, css);
  // Tab into it from the control before it (or from the window's start).
  await app.driver.executeScript("document.querySelector(arguments[0]).focus()", css);
  await app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
  await press(Key.TAB);
  await waitFor(`${testid} reached with Tab`, async () => (await focused()) === `${testid} (ring)`);
  await press(Key.ENTER);
}

/** The way out: signs out from the notice and lands on the sign-in page, the session forgotten. */
async function wayOut(how) {
  await pressOn("session-sign-out", how);
  await waitFor("the sign-in page", () => exists(app, "[data-testid=login-form]"));
  assert.equal(await app.invoke("auth_has_token", {}), false, "the remembered session is forgotten");
  assert.equal(await exists(app, "[data-testid=sign-out-failure]"), false);
  await waitFor("the focus in the name field", async () => (await focused()).startsWith("username"));
}

test("the site down: the notice says it cannot be reached, and Try again keeps the session and the focus", async () => {
  try {
    await nextStart("drop");
    assert.match(await text(app, notice), /Die Website ist gerade nicht erreichbar/);
    assert.equal(await exists(app, "[data-testid=session-sign-out]"), true, "the way out is offered");
    await shot(app, "session-notice-down-de");
    for (const how of ["keys", "mouse"]) {
      const tried = front.answered.drop;
      await pressOn("session-retry", how);
      await waitFor("the account request to reach the site", () => front.answered.drop > tried);
      await waitFor("the notice again", () => exists(app, notice));
      assert.equal(await app.invoke("auth_has_token", {}), true, "the session is kept");
      if (how === "keys") {
        for (let i = 0; i < 5; i++) {
          assert.equal(await focused(), "session-retry (ring)", "the focus stays on Try again");
          await sleep(100);
        }
        await shot(app, "session-notice-down-retried-by-enter-de");
      }
    }
  } catch (e) {
    throw await pageFailure(app, "site-refuses-down", e);
  }
});

test("a 403 to the account request: the notice tells the status; the way out by keyboard, then aria signs in again", async () => {
  try {
    await nextStart("me-403");
    assert.match(await text(app, notice), /anders geantwortet, als der Launcher erwartet \(Status 403\)/);
    await shot(app, "session-notice-403-de");
    const tried = front.answered["me-403"];
    await pressOn("session-retry", "mouse");
    await waitFor("the account request again", () => front.answered["me-403"] > tried);
    await waitFor("the notice again", () => exists(app, notice));

    await wayOut("keys");
    await shot(app, "session-way-out-de");
    await front.set("up");
    await signIn("keys");
  } catch (e) {
    throw await pageFailure(app, "site-refuses-403", e);
  }
});

test("a redirect to the site's HTML page: the notice says it is no answer of the API; the way out by mouse", async () => {
  try {
    await nextStart("me-to-html");
    assert.ok(front.answered["me-to-html"] >= 2, "the account request went to the HTML page");
    assert.match(await text(app, notice), /\(keine Antwort der Schnittstelle der Website\)/);
    await wayOut("mouse");
    await front.set("up");
    await signIn("mouse");
  } catch (e) {
    throw await pageFailure(app, "site-refuses-html", e);
  }
});
