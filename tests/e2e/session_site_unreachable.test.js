// A remembered sign-in ("Stay signed in", in the launcher's private keyring) and a web site that
// cannot be reached at the next start: its port closed, then answering every request with a server
// error. The stored session stays, the player is told what went wrong, and once the site answers
// again the player gets in without typing: by trying again, and at the next start.
import { test, after } from "node:test";
import assert from "node:assert/strict";

import { startFixtureSite, startLauncher, waitFor } from "./harness.js";
import { clickText, exists, fillSignIn, openTestUi, pageFailure, submitSignIn, text } from "./page.js";
import { startSiteFront } from "./site_front.js";

const cleanups = [];
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

const unreachableNotice = "[data-session-check=unreachable]";

test("a remembered session survives starts without the web site, and gets the player in once it answers", async () => {
  const site = await startFixtureSite();
  cleanups.push(() => site.stop());
  const front = await startSiteFront(site.origin);
  cleanups.push(() => front.stop());
  let app = await startLauncher();
  cleanups.push(() => app.stop());
  try {
    await openTestUi(app, { cmsBase: front.origin });
    if (await exists(app, "[data-testid=language-picker]")) await clickText(app, "Continue");
    const remember = await fillSignIn(app, "aria", "correct horse battery");
    assert.equal(await remember.isSelected(), true, "Stay signed in is ticked");
    await submitSignIn(app);
    await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
  } catch (e) {
    throw await pageFailure(app, "site-unreachable-sign-in", e);
  }
  const home = app.home;
  await app.stop({ keepHome: true });

  // The port is closed at start: the notice, not the sign-in page, and the session stays.
  await front.set("down");
  app = await startLauncher({ home });
  try {
    await waitFor("the notice that the site cannot be reached", () => exists(app, unreachableNotice));
    assert.match(await text(app, unreachableNotice), /The web site cannot be reached/);
    assert.equal(await app.invoke("auth_has_token", {}), true);

    // Trying again while the site answers with a server error: the notice again, the session kept.
    await front.set("500");
    await clickText(app, "Try again");
    await waitFor("the account request to reach the failing site", () => front.answered[500] > 0);
    await waitFor("the notice again", () => exists(app, unreachableNotice));
    assert.equal(await app.invoke("auth_has_token", {}), true);
    assert.equal(await exists(app, "[data-testid=login-page]"), false);

    // The site answers again: trying again gets the player in, nothing typed.
    await front.set("up");
    await clickText(app, "Try again");
    await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
    assert.equal(await text(app, "[data-testid=account-name]"), "Aria Windrunner");
  } catch (e) {
    throw await pageFailure(app, "site-unreachable-retry", e);
  }
  await app.stop({ keepHome: true });

  // And the next start goes straight in.
  app = await startLauncher({ home });
  try {
    await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
    assert.equal(await text(app, "[data-testid=account-name]"), "Aria Windrunner");
  } catch (e) {
    throw await pageFailure(app, "site-unreachable-next-start", e);
  }
});
