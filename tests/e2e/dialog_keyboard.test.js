// The dialogs take the keyboard in the real window: on a first start the language picker holds
// the focus over the sign-in page, so neither Tab nor typing reaches the blurred form beneath
// (it is inert), and Escape leaves it open, as it has no close action. After Continue the
// username field has the focus and takes what is typed. Needs a launcher whose UI is a test build
// (BRISVALE_UI_TEST_BUILD=ON); with a production UI it fails.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import webdriver from "selenium-webdriver";

import { startFixtureSite, startLauncher, waitFor } from "./harness.js";
import { clickText, exists, openTestUi, pageFailure } from "./page.js";

const { Key } = webdriver;

const cleanups = [];
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

/** Where the focus is: inside the picker, the username field, or something else (its tag). */
const focus = (app) =>
  app.driver.executeScript(
    `const a = document.activeElement;
     if (a?.closest("[data-testid=language-picker]")) return "picker";
     if (a?.matches("input[name=username]")) return "username";
     return a ? a.tagName.toLowerCase() : null;`,
  );

const usernameValue = (app) => app.driver.executeScript("return document.querySelector('input[name=username]').value");

test("the language picker holds the keyboard over the sign-in page and hands it to the username field", async () => {
  const site = await startFixtureSite();
  cleanups.push(() => site.stop());
  const app = await startLauncher();
  cleanups.push(() => app.stop());
  try {
    await openTestUi(app, { cmsBase: site.origin, realmlistHost: "127.0.0.1" });
    await app.call("__test.focusWindow");
    await waitFor("the window's focus", () => app.driver.executeScript("return document.hasFocus()"));
    await waitFor(
      "the sign-in form under the language picker",
      async () => (await exists(app, "[data-testid=login-form]")) && exists(app, "[data-testid=language-picker]"),
    );
    await waitFor("the focus in the picker", async () => (await focus(app)) === "picker");
    assert.equal(
      await app.driver.executeScript("return !!document.querySelector('[data-testid=login-page]').closest('[inert]')"),
      true,
      "the sign-in page is inert under the picker",
    );

    // Tab goes round the picker's controls and never into the form; typing reaches no field.
    for (let i = 0; i < 5; i++) {
      await app.driver.actions().sendKeys(Key.TAB).perform();
      assert.notEqual(await focus(app), "username", `Tab ${i + 1} stays out of the form`);
    }
    await app.driver.actions().sendKeys("ayla").perform();
    assert.equal(await usernameValue(app), "");
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    assert.equal(await exists(app, "[data-testid=language-picker]"), true, "Escape leaves the picker open");

    await clickText(app, "Continue");
    await waitFor("the picker to close", async () => !(await exists(app, "[data-testid=language-picker]")));
    await waitFor("the focus in the username field", async () => (await focus(app)) === "username");
    await app.driver.actions().sendKeys("ayla").perform();
    assert.equal(await usernameValue(app), "ayla");
  } catch (e) {
    throw await pageFailure(app, "dialog-keyboard-failure", e);
  }
});
