// A remembered sign-in ("Stay signed in", in the launcher's private keyring) that ends while the
// web site misbehaves: a page request the site refuses as unauthorized, and a sign-out while the
// site takes every request and never answers. Each time the launcher forgets the session before
// the sign-in page shows, at once, so that the launcher closed right after and started again on
// the same home shows the sign-in page. In German at the smallest window (900 × 600).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import { startFixtureSite, startLauncher, waitFor } from "./harness.js";
import { click, exists, fillSignIn, germanSmallWindow, open, openTestUi, pageFailure, submitSignIn } from "./page.js";
import { startSiteFront } from "./site_front.js";

const cleanups = [];
let site;
let front;
let app;
before(async () => {
  site = await startFixtureSite();
  cleanups.push(() => site.stop());
  front = await startSiteFront(site.origin);
  cleanups.push(() => front.stop());
  app = await startLauncher();
  try {
    await openTestUi(app, { cmsBase: front.origin });
    await germanSmallWindow(app, () => open(app, "/login"));
  } catch (e) {
    throw await pageFailure(app, "sign-out-first-start", e);
  }
});
after(async () => {
  await app?.stop();
  for (const f of cleanups.reverse()) await f();
});

const signInPage = "[data-testid=login-form]";
const notice = "[data-session-check=unreachable]";

/** The sessions the fixture site holds open for `account`. */
async function openSessions(account) {
  const { sessions } = await (await fetch(`${site.origin}/__fixture/sessions`)).json();
  return sessions[account] ?? 0;
}

/** Signs in as aria with "Stay signed in" ticked. */
async function signInAsAria() {
  const remember = await fillSignIn(app, "aria", "correct horse battery");
  assert.equal(await remember.isSelected(), true, "Stay signed in is ticked");
  await submitSignIn(app);
}

/** Closes the launcher and starts it again on the same home, the site answering: never signed in. */
async function nextStartShowsTheSignInPage(name) {
  const home = app.home;
  await app.stop({ keepHome: true });
  await front.set("up");
  app = await startLauncher({ home });
  try {
    await waitFor("the sign-in page", () => exists(app, signInPage));
    assert.equal(await exists(app, "[data-testid=home-page]"), false);
    assert.equal(await app.invoke("auth_has_token", {}), false, "no session is held");
  } catch (e) {
    throw await pageFailure(app, name, e);
  }
}

/** Presses a sign-out control while the site is silent: the sign-in page within 2 s, nothing held. */
async function signOutWhileSilent(css) {
  await front.set("silent");
  const pressed = Date.now();
  await click(app, css);
  await waitFor("the sign-in page", () => exists(app, signInPage), 2000);
  assert.ok(Date.now() - pressed <= 2000, `the sign-in page after ${Date.now() - pressed} ms`);
  assert.equal(await app.invoke("auth_has_token", {}), false, "the session is forgotten");
}

test("a page request refused as unauthorized ends the session here and on the site, and the next start shows the sign-in page", async () => {
  try {
    const openBefore = await openSessions("aria");
    await front.set("points-unauthorized");
    await signInAsAria();
    await waitFor("the header's points request", () => front.answered["points-unauthorized"] > 0);
    await waitFor("the sign-in page", () => exists(app, signInPage));
    assert.equal(await app.invoke("auth_has_token", {}), false, "the session is forgotten here");
    await waitFor("the session ended on the site", async () => (await openSessions("aria")) === openBefore);
  } catch (e) {
    throw await pageFailure(app, "refused-as-unauthorized", e);
  }
  await nextStartShowsTheSignInPage("refused-as-unauthorized-next-start");
});

test("signing out from the header, and from the start-up notice, while the site never answers: the sign-in page within 2 s, and the next start shows it", async () => {
  try {
    await germanSmallWindow(app);
    await front.set("up");
    await signInAsAria();
    await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
    await signOutWhileSilent("[data-testid=sign-out]");

    await front.set("up");
    await signInAsAria();
    await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
    // The page loaded afresh, as at the next start, while the site cannot be reached: the notice.
    await front.set("drop");
    await open(app, "/home");
    await waitFor("the start-up notice", () => exists(app, notice));
    assert.equal(await app.invoke("auth_has_token", {}), true, "the session is kept");
    await signOutWhileSilent("[data-testid=session-sign-out]");
  } catch (e) {
    throw await pageFailure(app, "sign-out-while-silent", e);
  }
  await nextStartShowsTheSignInPage("sign-out-while-silent-next-start");
});
