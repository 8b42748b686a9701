// Odd but valid replies of the web site in the real window: a news list with a null entry and a
// title sent as a record, a top guild whose name is a record, an account whose display name is a
// record. The launcher draws the home page with its Play button and header, and a reload and a
// new sign-in land there again (no render error that locks the player out). Needs a launcher
// whose UI is a test build (BRISVALE_UI_TEST_BUILD=ON).
import { test, after } from "node:test";
import assert from "node:assert/strict";

import { startFixtureSiteWith, startLauncher, waitFor } from "./harness.js";
import { click, clickText, count, exists, open, openTestUi, pageFailure, signIn, text } from "./page.js";

const cleanups = [];
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

const LOCALISED = { en: "Hello", de: "Hallo" };

test("odd replies leave the home page, its Play button and the header usable", async () => {
  const site = await startFixtureSiteWith((data) => {
    data.news = [null, { ...data.news[0], title: LOCALISED }, ...data.news.slice(1)];
    data.topGuilds = [null, { ...data.topGuilds[0], name: LOCALISED }, ...data.topGuilds.slice(1)];
    data.accounts[0].me = { ...data.accounts[0].me, displayName: LOCALISED };
    return data;
  });
  cleanups.push(() => site.stop());

  const app = await startLauncher();
  cleanups.push(() => app.stop());
  try {
    await openTestUi(app, { cmsBase: site.origin });
    if (await exists(app, "[data-testid=language-picker]")) await clickText(app, "Continue");
    const homeIsUsable = async (what) => {
      await waitFor(`${what}: the Play button`, () => exists(app, "[data-testid=play-button]"));
      await waitFor(`${what}: the news`, async () => (await count(app, "[data-testid=news-entry]")) === 4);
      await waitFor(`${what}: the top guilds`, async () => (await count(app, "[data-testid=guild-line]")) > 0);
      assert.equal(await exists(app, "[data-render-error]"), false, `${what}: no render error panel`);
      assert.equal(await text(app, "[data-testid=account-name]"), "aria", `${what}: the name falls back`);
    };

    await signIn(app, "aria", "correct horse battery");
    await homeIsUsable("after signing in");
    await open(app, "/home");
    await homeIsUsable("after a reload");
    await click(app, "[data-testid=sign-out]");
    await waitFor("the sign-in page", () => exists(app, "[data-testid=login-form]"));
    await signIn(app, "aria", "correct horse battery");
    await homeIsUsable("after a new sign-in");
  } catch (e) {
    throw await pageFailure(app, "odd-replies-failure", e);
  }
});
