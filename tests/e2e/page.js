// What the UI tests do on the launcher's page: look things up, click, type, sign in, take
// screenshots once the page has painted, and open the app pointed at loopback test services.
import webdriver from "selenium-webdriver";
import input from "selenium-webdriver/lib/input.js";

import { APP_ORIGIN, sleep, waitFor } from "./harness.js";

const { By, Key } = webdriver;

export const exists = (app, css) => app.driver.executeScript("return !!document.querySelector(arguments[0])", css);
export const count = (app, css) =>
  app.driver.executeScript("return document.querySelectorAll(arguments[0]).length", css);
export const text = (app, css) =>
  app.driver.executeScript("const e = document.querySelector(arguments[0]); return e ? e.textContent : null", css);

/** Every picture under a selector has loaded with a size (none broken, none pending). */
export const picturesLoaded = (app, css) =>
  app.driver.executeScript(
    `const imgs = [...document.querySelectorAll(arguments[0])];
     return imgs.length > 0 && imgs.every((i) => i.complete && i.naturalWidth > 0);`,
    css,
  );

/** Resolves once the page has drawn its latest state: two animation frames from now. */
export const painted = (app) =>
  app.driver.executeAsyncScript(
    "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));",
  );

/** A screenshot once the page has painted its latest state. */
export async function shot(app, name) {
  await painted(app);
  await sleep(300);
  return app.screenshot(name);
}

/** The test ids of the vote page's sites ("vote-site-<id>"), once it lists two or more. */
export const voteSiteIds = (app) =>
  waitFor("the vote sites", () =>
    app.driver.executeScript(
      "const ids = [...document.querySelectorAll('li[data-testid^=vote-site-]')].map((li) => li.dataset.testid); return ids.length >= 2 ? ids : null;",
    ),
  );

export async function click(app, css) {
  await waitFor(`element ${css}`, async () => {
    const el = await app.driver.findElement(By.css(css));
    return (await el.isDisplayed()) && (await el.isEnabled()) ? el : null;
  });
  await app.driver.findElement(By.css(css)).click();
}

export async function clickText(app, label, tag = "button") {
  const xpath = `//${tag}[normalize-space(.)=${JSON.stringify(label)}]`;
  await waitFor(`${tag} "${label}"`, async () => (await app.driver.findElements(By.xpath(xpath))).length > 0);
  await app.driver.findElement(By.xpath(xpath)).click();
}

export async function type(app, css, value) {
  const el = await app.driver.findElement(By.css(css));
  await el.clear();
  await el.sendKeys(value);
}

/** Fills in the sign-in form; resolves to its "Stay signed in" box, for the caller to check or set. */
export async function fillSignIn(app, username, password) {
  await waitFor("the sign-in form", () => exists(app, "[data-testid=login-form]"));
  await type(app, "input[name=username]", username);
  await type(app, "input[name=password]", password);
  return app.driver.findElement(By.css("[data-testid=login-form] input[type=checkbox]"));
}

export const submitSignIn = (app) => click(app, "[data-testid=login-form] button[type=submit]");

/** Signs in with a second factor, its code sent by Enter, and waits for the home page. */
export async function signInWithCode(app, username, password, code) {
  await fillSignIn(app, username, password);
  await submitSignIn(app);
  await waitFor("the code form", () => exists(app, "[data-testid=code-form]"));
  await type(app, "input[name=code]", code);
  await app.driver.actions().sendKeys(Key.ENTER).perform();
  await waitFor("the home page", () => exists(app, "[data-testid=home-page]"), 20000);
}

/** Signs in for this run only ("Stay signed in" unticked). */
export async function signIn(app, username, password) {
  const remember = await fillSignIn(app, username, password);
  if (await remember.isSelected()) await remember.click();
  await submitSignIn(app);
}

/** Loads an address of the app (the session lives on in the native side). */
export async function open(app, address) {
  await app.driver.get(`${APP_ORIGIN}${address}`);
  await app.waitForPage();
}

/**
 * Opens the sign-in page with the test UI's loopback addresses (`config`). Fails when the
 * launcher's UI is a production build: it takes no such addresses and would talk to the real
 * services, so the UI tests cannot run on it.
 */
export async function openTestUi(app, config) {
  await open(app, `/login?brisvale-test-config=${encodeURIComponent(JSON.stringify(config))}`);
  const mode = await app.driver.executeScript("return document.documentElement.dataset.uiMode");
  if (mode !== "test") {
    throw new Error(
      `the launcher's UI is not a test build (ui mode ${JSON.stringify(mode ?? null)}); these tests need a launcher ` +
        "built with -DBRISVALE_UI_TEST_BUILD=ON (scripts/test-all.sh builds one in build-test/)",
    );
  }
}

/** The error to throw for a failed road: a screenshot saved under `name`, the page's text appended. */
export async function pageFailure(app, name, error) {
  await app.screenshot(name).catch(() => undefined);
  const body = await app.driver.executeScript("return document.body.innerText").catch(() => "");
  return new Error(`${error.message}\n--- page text ---\n${body}`);
}

/**
 * Makes the window the one these tests walk as a player: German, 900 × 600, with the keyboard
 * focus. `load` loads the page again once the language is stored (by default the page on show).
 */
export async function germanSmallWindow(
  app,
  load = () =>
    app.driver
      .navigate()
      .refresh()
      .then(() => app.waitForPage()),
) {
  await app.driver.executeScript(
    "localStorage.setItem('brisvale.i18n', JSON.stringify({ state: { locale: 'de', hasChosen: true }, version: 0 }))",
  );
  await app.driver.manage().window().setRect({ width: 900, height: 600 });
  await load();
  await waitFor("a window of 900 × 600", () =>
    app.driver.executeScript("return innerWidth === 900 && innerHeight === 600"),
  );
  await app.call("__test.focusWindow");
  await waitFor("the window's focus", () => app.driver.executeScript("return document.hasFocus()"));
}

/** The main area's scroll offset. */
export const mainScrollTop = (app) => app.driver.executeScript("return document.querySelector('main').scrollTop");

let wheels = 0;
/**
 * Turns the mouse wheel over the middle of the page's main area down by `dy` pixels; resolves to
 * where the scroll rests. Each turn is a wheel of its own: WebKitWebDriver scrolls a wheel by the
 * difference from that wheel's last turn, so a second equal turn of one wheel would not scroll.
 */
export async function wheelDown(app, dy) {
  const [x, y] = await app.driver.executeScript(
    "const r = document.querySelector('main').getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]",
  );
  const wheel = new input.Device(input.Device.Type.WHEEL, `wheel ${++wheels}`);
  const turn = { type: "scroll", duration: 0, x, y, deltaX: 0, deltaY: dy, origin: input.Origin.VIEWPORT };
  await app.driver.actions().insert(wheel, turn).perform();
  const seen = [];
  try {
    const rest = await waitFor("the scroll at rest", async () => {
      await sleep(300);
      seen.push(await mainScrollTop(app));
      return seen.length > 1 && seen.at(-1) === seen.at(-2) ? { top: seen.at(-1) } : null;
    });
    return rest.top;
  } catch (e) {
    e.message += ` (scrolled to ${seen.join(", ")})`;
    throw e;
  }
}

/**
 * Brings the focus to the element of `css` with the keyboard: from the control before it, with Tab.
 * The focus is taken off first: in the test display, a Shift+Tab from a button that a click
 * focused moves nothing.
 */
export async function tabTo(app, css) {
  await app.driver.executeScript("document.activeElement?.blur(); document.querySelector(arguments[0]).focus()", css);
  await app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
  await app.driver.actions().sendKeys(Key.TAB).perform();
  await waitFor(`${css} tabbed to`, () =>
    app.driver.executeScript(
      "const el = document.querySelector(arguments[0]); return document.activeElement === el && el.matches(':focus-visible')",
      css,
    ),
  );
}

/**
 * Whether the control of `css` presses nothing now: switched off (`disabled`), or pending while its
 * work runs and keeping the focus (`aria-disabled`). False while it is missing.
 */
export const isOff = (app, css) =>
  app.driver.executeScript(
    `const el = document.querySelector(arguments[0]);
     return !!el && (el.disabled === true || el.getAttribute("aria-disabled") === "true");`,
    css,
  );

/** Whether the control of `css` is there and switched on. */
export const isOn = (app, css) =>
  app.driver.executeScript(
    `const el = document.querySelector(arguments[0]);
     return !!el && el.disabled === false && el.getAttribute("aria-disabled") !== "true";`,
    css,
  );
