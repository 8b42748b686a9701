// The community pages in the real window against the fixture web site: characters, a card to its
// armory sheet with item icons and a tooltip, the not-found view, an item link handed to the
// system browser, a purchase that goes through and one refused for points, a vote through the
// opener. Screenshots of each page in English and German. Needs a launcher whose UI is a test
// build (BRISVALE_UI_TEST_BUILD=ON); with a production UI it fails.
import { test, after } from "node:test";
import assert from "node:assert/strict";

import webdriver from "selenium-webdriver";

import { APP_ORIGIN, sleep, startFixtureSite, startLauncher, waitFor } from "./harness.js";
import { readPng } from "./png.js";
import { click, clickText, exists, openTestUi, pageFailure, picturesLoaded, shot, signIn, text, type } from "./page.js";

const { By } = webdriver;

const pathname = (app) => app.driver.executeScript("return location.pathname");

const cleanups = [];
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

const GOLD = [212, 160, 23];

/** The armory tabs whose painted background (a point inside the padding, left of the label) is gold. */
async function goldTabs(app) {
  const tabs = await app.driver.executeScript(`
    return [...document.querySelectorAll("[role=tab][data-testid^=armory-tab-]")].map((t) => {
      const r = t.getBoundingClientRect();
      return { id: t.dataset.testid.slice("armory-tab-".length), x: Math.round((r.left + 6) * devicePixelRatio), y: Math.round((r.top + r.height / 2) * devicePixelRatio) };
    });`);
  const picture = readPng(Buffer.from(await app.driver.takeScreenshot(), "base64"));
  const near = (a, b) => a.reduce((sum, v, i) => sum + Math.abs(v - b[i]), 0) < 60;
  return tabs.filter((t) => near(picture.rgb(t.x, t.y), GOLD)).map((t) => t.id);
}

test("characters, armory, shop and vote in the real window", async () => {
  const site = await startFixtureSite();
  cleanups.push(() => site.stop());
  const app = await startLauncher();
  cleanups.push(() => app.stop());
  try {
    await communityRoad(app, site);
  } catch (e) {
    throw await pageFailure(app, "community-failure", e);
  }
});

async function communityRoad(app, site) {
  await openTestUi(app, { cmsBase: site.origin });
  if (await exists(app, "[data-testid=language-picker]")) await clickText(app, "Continue");
  await signIn(app, "aria", "correct horse battery");
  await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));

  // Characters: grouped by realm, most recently played realm first.
  await clickText(app, "Characters", "a");
  await waitFor("the character cards", () => exists(app, "[data-testid=realm-section]"));
  const realms = await app.driver.executeScript(
    "return [...document.querySelectorAll('[data-testid=realm-section] h2')].map((h) => h.textContent)",
  );
  assert.deepEqual(realms, ["Tidewren PvP", "Ashmoor", "Emberfall"]);
  assert.equal(await text(app, "[data-testid=characters-summary]"), "4 characters · click to open armory");
  // The class icons load, the death knight's (a file name with a blank) among them.
  await waitFor("the card pictures", () =>
    picturesLoaded(app, "[data-testid=card-class], [data-testid=card-portrait], [data-testid=card-faction]"),
  );
  assert.equal(
    await app.driver.executeScript(
      "return document.querySelector('[data-testid=\"character-card-Mira Dawn\"] [data-testid=card-class]').getAttribute('src')",
    ),
    "/icons/class/death%20knight.png",
  );
  await shot(app, "community-characters-en");

  // The emblems that stand in for failed portraits and class icons draw too.
  const emblems = await app.driver.executeAsyncScript(
    `
    const done = arguments[arguments.length - 1];
    const size = (p) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(img.naturalWidth);
      img.onerror = () => resolve(0);
      img.src = p;
    });
    Promise.all(arguments[0].map(size)).then(done);`,
    ["/classes/deathknight.svg", "/races/worgen.svg", "/icons/race/tauren-male.webp", "/icons/character/ranged.gif"],
  );
  assert.ok(
    emblems.every((w) => w > 0),
    `emblem widths ${emblems}`,
  );

  // A card opens its armory sheet; the item icons arrive together.
  await click(app, "[data-testid=character-card-Thalindra]");
  await waitFor("the armory sheet", () => exists(app, "[data-testid=armory-sheet]"));
  assert.equal(await pathname(app), "/armory/Thalindra");
  await waitFor("the item icons", async () => {
    const count = await app.driver.executeScript("return document.querySelectorAll('[data-testid=slot-icon]').length");
    return count === 16 && (await picturesLoaded(app, "[data-testid=slot-icon]"));
  });
  assert.equal(await text(app, "[data-testid=armory-name]"), "THALINDRA");
  assert.equal(await text(app, "[data-testid=total-honor-value]"), "1,234,567");
  assert.equal(await exists(app, "[data-testid=slot-10] [data-testid=slot-placeholder]"), true, "Item #52 has no icon");
  await waitFor("the header pictures", () =>
    picturesLoaded(app, "[data-testid=armory-portrait], [data-testid=armory-class]"),
  );
  await shot(app, "community-armory-en");
  await app.driver.executeScript("document.querySelector('[data-testid=total-played]').scrollIntoView({block: 'end'})");
  await shot(app, "community-armory-totals-en");
  await app.driver.executeScript("document.querySelector('[data-testid=armory-back]').scrollIntoView({block: 'end'})");

  // Hovering a slot shows its tooltip beside it, inside the window.
  await app.driver
    .actions()
    .move({ origin: await app.driver.findElement(By.css("[data-testid=slot-0]")) })
    .perform();
  await waitFor("the item tooltip", () => exists(app, "[data-testid=item-tooltip]"));
  await waitFor("the tooltip placed", async () => {
    const r = await app.driver.executeScript(
      "return document.querySelector('[data-testid=item-tooltip]').getBoundingClientRect().toJSON()",
    );
    return r.left >= 12 && r.top >= 12 && r.right <= 1280 - 12;
  });
  assert.match(await text(app, "[data-testid=item-tooltip]"), /Crown of the Wild Rose/);
  await shot(app, "community-armory-tooltip-en");
  await app.driver
    .actions()
    .move({ origin: await app.driver.findElement(By.css("[data-testid=armory-back]")) })
    .perform();
  await waitFor("the tooltip gone", async () => !(await exists(app, "[data-testid=item-tooltip]")));

  // The other tabs; each time only the chosen tab is painted gold (a tab left behind once stayed
  // gold in WebKit until something repainted it).
  for (const tab of ["professions", "dungeonsRaids", "collections", "reputation", "character"]) {
    await click(app, `[data-testid=armory-tab-${tab}]`);
    await waitFor(`only the ${tab} tab painted gold`, async () => (await goldTabs(app)).join() === tab);
    if (tab !== "character") await shot(app, `community-armory-${tab}-en`);
  }

  // An item link goes to the system browser; the window stays on the sheet.
  const before = (await app.call("__test.openedUrls")).length;
  await click(app, "[data-testid=slot-0]");
  await waitFor("the opened item page", async () => (await app.call("__test.openedUrls")).length > before);
  const opened = await app.call("__test.openedUrls");
  assert.match(opened[opened.length - 1], /^https:\/\/[^/]+\/cata\/item=65001$/);
  await sleep(300);
  assert.equal(await pathname(app), "/armory/Thalindra");
  assert.ok((await app.driver.getCurrentUrl()).startsWith(`${APP_ORIGIN}/`));

  // A name the site does not know (or hides) shows the not-found view.
  await type(app, "[data-testid=armory-search-input]", "Ghostwalker");
  await click(app, "[data-testid=armory-search] button[type=submit]");
  await waitFor("the not-found view", () => exists(app, "[data-testid=armory-not-found]"));
  assert.equal(
    await text(app, "[data-testid=armory-not-found-text]"),
    'No character named "Ghostwalker" on the realm (or this character is hidden from the public armory).',
  );
  await shot(app, "community-armory-not-found-en");

  // A name with a non-ASCII letter travels encoded and comes back.
  await click(app, "[data-testid=armory-back]");
  await click(app, "[data-testid=character-card-Zoë]");
  await waitFor("Zoë's sheet", async () => (await text(app, "[data-testid=armory-name]")) === "ZOË");
  assert.equal(await exists(app, "[data-testid=model-preview]"), true);

  // Shop: one purchase goes through, one is refused for points.
  await clickText(app, "Shop", "a");
  await waitFor("the shop cards", () => exists(app, "[data-testid=shop-item-1]"));
  await waitFor("the shop pictures", () => picturesLoaded(app, "[data-testid=shop-item-image]"));
  await shot(app, "community-shop-en");
  await click(app, "[data-testid=shop-item-1] [data-testid=shop-buy]");
  await waitFor("the purchase dialog", () => exists(app, "[data-testid=purchase-dialog]"));
  await shot(app, "community-shop-dialog-en");
  await click(app, "[data-testid=purchase-confirm]");
  await waitFor(
    "the success toast",
    async () =>
      (await text(app, "[data-testid=shop-toast]")) ===
      'Sent "Reins of the Swift Spectral Tiger" to Thalindra via in-game mail.',
  );
  await shot(app, "community-shop-ok-en");
  await click(app, "[data-testid=shop-item-5] [data-testid=shop-buy]");
  await click(app, "[data-testid=purchase-confirm]");
  await waitFor(
    "the refusal toast",
    async () =>
      (await text(app, "[data-testid=shop-toast]")) === "Not enough vote points for Runed Greatsword of Frost.",
  );
  assert.equal(
    await app.driver.executeScript("return document.querySelector('[data-testid=shop-toast]').dataset.kind"),
    "err",
  );
  await shot(app, "community-shop-refused-en");

  // Vote: the site opens through the opener and the vote is recorded.
  await app.driver.executeScript("history.pushState(null, '', '/vote'); dispatchEvent(new PopStateEvent('popstate'))");
  await waitFor("the vote sites", () => exists(app, "[data-testid=vote-site-1]"));
  await waitFor("the points", () => exists(app, "[data-testid=stat-votes-value]"));
  assert.equal(await text(app, "[data-testid=stat-vp-value]"), "20");
  const votesBefore = Number(await text(app, "[data-testid=stat-votes-value]"));
  const openedBefore = (await app.call("__test.openedUrls")).length;
  await click(app, "[data-testid=vote-site-1] [data-testid=vote-button]");
  await waitFor("the vote recorded", () => exists(app, "[data-testid=vote-success]"));
  assert.equal(await text(app, "[data-testid=vote-success]"), "+5 vote points.");
  const openedNow = await app.call("__test.openedUrls");
  assert.equal(openedNow.length, openedBefore + 1);
  assert.equal(openedNow[openedNow.length - 1], "https://topsite.example/in/brisvale");
  await waitFor(
    "the points reloaded",
    async () => Number(await text(app, "[data-testid=stat-votes-value]")) === votesBefore + 1,
  );
  assert.equal(await text(app, "[data-testid=stat-vp-value]"), "25");
  await click(app, "[data-testid=vote-site-3] [data-testid=vote-button]");
  await waitFor("the cooldown", async () =>
    /^On cooldown — try again in ~2h\.$/.test((await text(app, "[data-testid=vote-error]")) ?? ""),
  );
  await shot(app, "community-vote-en");

  // The same pages in German, for the pictures.
  await app.driver.executeScript(
    "localStorage.setItem('brisvale.i18n', JSON.stringify({state: {locale: 'de', hasChosen: true}, version: 0}));",
  );
  await app.driver.get(`${APP_ORIGIN}/characters`);
  await app.waitForPage();
  await waitFor(
    "the German characters page",
    async () =>
      (await text(app, "[data-testid=characters-summary]")) === "4 Charakters · klicken zum Öffnen des Armory",
  );
  await waitFor("the card pictures", () => picturesLoaded(app, "[data-testid=card-class]"));
  await shot(app, "community-characters-de");
  await click(app, '[data-testid="character-card-Mira Dawn"]');
  await waitFor("the sheet", () => exists(app, "[data-testid=armory-sheet]"));
  assert.equal(await pathname(app), "/armory/Mira%20Dawn");
  await waitFor("the item icons", () => picturesLoaded(app, "[data-testid=slot-icon]"));
  await waitFor("the class icon with a blank in its name", () => picturesLoaded(app, "[data-testid=armory-class]"));
  assert.equal(
    await app.driver.executeScript("return document.querySelector('[data-testid=armory-class]').getAttribute('src')"),
    "/icons/class/death%20knight.png",
  );
  await shot(app, "community-armory-de");
  await click(app, "[data-testid=armory-tab-dungeonsRaids]");
  await shot(app, "community-armory-dungeonsRaids-de");
  await clickText(app, "Shop", "a");
  await waitFor("the shop cards", () => exists(app, "[data-testid=shop-item-1]"));
  await shot(app, "community-shop-de");
  await app.driver.executeScript("history.pushState(null, '', '/vote'); dispatchEvent(new PopStateEvent('popstate'))");
  await waitFor("the vote sites", () => exists(app, "[data-testid=vote-site-1]"));
  await shot(app, "community-vote-de");
}
