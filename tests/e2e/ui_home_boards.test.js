// The home widgets, the leaderboards and the transmog wishlist in the real window against the
// fixture web site: all five widgets filled, a hostile news body that runs nothing and cannot
// navigate (its plain link goes to the system browser), /mythicplus to the Mythic+ board, the
// dungeon map pictures, a wishlist add and remove. Screenshots in English and German. Needs a
// launcher whose UI is a test build (BRISVALE_UI_TEST_BUILD=ON); with a production UI it fails.
import { test, after } from "node:test";
import assert from "node:assert/strict";

import webdriver from "selenium-webdriver";

import { APP_ORIGIN, sleep, startFixtureSiteWith, startLauncher, startLoopbackSite, waitFor } from "./harness.js";
import {
  click,
  clickText,
  count,
  exists,
  open,
  openTestUi,
  pageFailure,
  picturesLoaded,
  shot,
  signIn,
  text,
  type,
} from "./page.js";

const { By, Key } = webdriver;

const cleanups = [];
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

const HOSTILE_TITLE = "Server notes with surprises";
const PLAIN_LINK = "https://brisvale.example/forum/notes";

/** A news body that tries every way web-site HTML could run code or move the window. */
function hostileBody(outside) {
  return [
    `<p>Read carefully.<script>window.__pwned = "script"</script></p>`,
    `<img src="${outside}/pixel-missing" onerror="window.__pwned = 'onerror'">`,
    `<p onmouseover="window.__pwned = 'mouseover'" onclick="window.__pwned = 'onclick'">Hover here</p>`,
    `<a href="javascript:window.__pwned = 'javascript-link'">scripted link</a>`,
    `<iframe src="${outside}/framed" srcdoc="<script>parent.__pwned = 'iframe'</script>"></iframe>`,
    `<meta http-equiv="refresh" content="0;url=${outside}/refreshed">`,
    `<p><a href="${PLAIN_LINK}">forum notes</a></p>`,
  ].join("\n");
}

/**
 * What is wrong with the widget layout as drawn: widgets whose content is wider than they are,
 * widgets that overlap, widgets that stick out of the page column.
 */
const WIDGET_LAYOUT_FAULTS = `
  const column = document.querySelector("[data-testid=home-widgets]").getBoundingClientRect();
  const cards = [...document.querySelectorAll("[data-testid=home-widgets] [data-testid^=widget-]")];
  const faults = [];
  const boxes = cards.map((c) => ({ id: c.dataset.testid, r: c.getBoundingClientRect(), wide: c.scrollWidth > c.clientWidth + 1 }));
  for (const b of boxes) {
    if (b.wide) faults.push(b.id + " overflows");
    if (b.r.left < column.left - 1 || b.r.right > column.right + 1) faults.push(b.id + " sticks out");
  }
  for (const a of boxes) for (const b of boxes) {
    if (a.id < b.id && a.r.left < b.r.right - 1 && b.r.left < a.r.right - 1 && a.r.top < b.r.bottom - 1 && b.r.top < a.r.bottom - 1) faults.push(a.id + " overlaps " + b.id);
  }
  return faults;`;

/** The widgets at the narrowest window and at the window's first size: nothing overflows or overlaps. */
async function checkWidgetLayout(app) {
  for (const width of [900, 1280]) {
    await app.driver.manage().window().setRect({ width, height: 800 });
    await waitFor(
      `the page at ${width} px`,
      async () => (await app.driver.executeScript("return window.innerWidth")) === width,
    );
    assert.deepEqual(await app.driver.executeScript(WIDGET_LAYOUT_FAULTS), [], `the widget layout at ${width} px`);
    await app.driver.executeScript("document.querySelector('[data-testid=home-widgets]').scrollIntoView()");
    await shot(app, `home-widgets-${width}px`);
  }
}

const where = (app) => app.driver.executeScript("return location.pathname + location.search");
const pwned = (app) => app.driver.executeScript("return window.__pwned ?? null");

test("home widgets, leaderboards and the transmog wishlist in the real window", async () => {
  const outside = await startLoopbackSite();
  cleanups.push(() => outside.close());
  const site = await startFixtureSiteWith((data) => {
    data.news.splice(1, 0, {
      id: 99,
      title: HOSTILE_TITLE,
      date: "2026-12-16 08:00:00",
      tag: "Notes",
      pinned: false,
      body: hostileBody(outside.origin),
    });
    return data;
  });
  cleanups.push(() => site.stop());

  const app = await startLauncher();
  cleanups.push(() => app.stop());
  try {
    await road(app, site, outside);
  } catch (e) {
    throw await pageFailure(app, "home-boards-failure", e);
  }
});

async function road(app, site, outside) {
  await openTestUi(app, { cmsBase: site.origin });
  if (await exists(app, "[data-testid=language-picker]")) await clickText(app, "Continue");
  await signIn(app, "aria", "correct horse battery");
  await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));

  // All five widgets, filled from the site.
  await waitFor("the server status", async () =>
    (await text(app, "[data-testid=widget-server-status]"))?.includes("Ashmoor"),
  );
  assert.equal(await text(app, "[data-testid=status-uptime]"), "Uptime: 2d 0h");
  assert.equal(await exists(app, "[data-testid=status-population]"), false, "a player does not see the population");
  assert.equal(await text(app, "[data-testid=alliance-share]"), "47%");
  await waitFor("four news entries", async () => (await count(app, "[data-testid=news-entry]")) === 4);
  await waitFor("three affixes", async () => (await count(app, "[data-testid=affix-row]")) === 3);
  await waitFor("five feed lines", async () => (await count(app, "[data-testid=pulse-line]")) === 5);
  await waitFor("the top guilds", async () => (await count(app, "[data-testid=guild-line]")) === 5);
  const feed = await app.driver.executeScript(
    "return [...document.querySelectorAll('[data-testid=pulse-line]')].map((l) => l.textContent)",
  );
  assert.match(feed[2], /^⚔Ultraxion1h$/, "a boss kill without a guild shows the boss alone");
  await waitFor("the news pictures", () => picturesLoaded(app, "[data-testid=news-entry] img"));
  const pictures = await app.driver.executeScript("return [...document.querySelectorAll('img')].map((i) => i.src)");
  for (const src of pictures)
    assert.ok(!/^https?:/.test(src) || src.startsWith(`${site.origin}/`), `picture from loopback only: ${src}`);
  await app.driver.executeScript("document.querySelector('[data-testid=home-widgets]').scrollIntoView()");
  await shot(app, "home-widgets-en");
  await checkWidgetLayout(app);
  assert.equal(await pwned(app), null, "the news preview ran nothing");
  assert.deepEqual(outside.requests, [], "the news preview loaded nothing");

  // The hostile news entry: nothing runs, nothing navigates, the plain link leaves for the browser.
  const entries = await app.driver.findElements(By.css("[data-testid=news-entry]"));
  let hostile = null;
  for (const e of entries) if ((await e.getAttribute("textContent")).includes(HOSTILE_TITLE)) hostile = e;
  assert.ok(hostile, "the hostile entry is listed");
  await hostile.click();
  await waitFor("the news reader", () => exists(app, "[data-testid=news-modal] .news-body"));
  const markup = await app.driver.executeScript(
    "return document.querySelector('[data-testid=news-modal] .news-body').innerHTML",
  );
  assert.doesNotMatch(markup, /<script|<iframe|<meta|onerror|onclick|onmouseover|javascript:/i);
  await shot(app, "home-news-reader-en");
  await app.driver.findElement(By.xpath("//*[@data-testid='news-modal']//p[contains(., 'Hover here')]")).click();
  await app.driver
    .findElement(By.xpath("//*[@data-testid='news-modal']//a[normalize-space(.)='scripted link']"))
    .click();
  const openedBefore = (await app.call("__test.openedUrls")).length;
  await app.driver.findElement(By.xpath("//*[@data-testid='news-modal']//a[normalize-space(.)='forum notes']")).click();
  await waitFor(
    "the forum link in the system browser",
    async () => (await app.call("__test.openedUrls")).length > openedBefore,
  );
  assert.deepEqual((await app.call("__test.openedUrls")).slice(openedBefore), [PLAIN_LINK]);
  await sleep(1500); // a refresh of 0 s would have fired by now
  assert.equal(await where(app), "/home");
  assert.equal(await app.driver.executeScript("return location.origin"), APP_ORIGIN);
  assert.equal(await pwned(app), null, "the reader ran nothing");
  // The reader may show the body's picture; no frame and no refresh target is ever fetched.
  assert.deepEqual(
    outside.requests.filter((r) => r !== "/pixel-missing"),
    [],
    "no frame, no refresh",
  );
  await app.driver.findElement(By.css("body")).sendKeys(Key.ESCAPE);
  await waitFor("the reader to close", async () => !(await exists(app, "[data-testid=news-modal]")));

  // /mythicplus leads to the Mythic+ board.
  await open(app, "/mythicplus");
  await waitFor("the Mythic+ board", () => exists(app, "[data-testid=mplus-board]"));
  assert.equal(await where(app), "/leaderboards/mythicplus");
  await waitFor("the runs", async () => (await count(app, "[data-testid=run-row]")) === 5);
  await waitFor("the affix chips", async () => (await count(app, "[data-testid=affix-chip]")) === 3);
  await waitFor("the chip icons", () =>
    picturesLoaded(app, "[data-testid=affix-chip] img, [data-testid=group-member] img"),
  );
  await shot(app, "leaderboards-mplus-en");

  // The dungeons tab: the address carries the tab, the map pictures load from the site.
  await click(app, "[data-testid=mplus-tab-dungeons]");
  assert.equal(await where(app), "/leaderboards/mythicplus?tab=dungeons");
  await open(app, "/leaderboards/mythicplus?tab=dungeons");
  await waitFor("the dungeon cards", async () => (await count(app, "[data-testid=dungeon-card]")) === 9);
  await waitFor("the map pictures", () => picturesLoaded(app, "[data-testid=dungeon-map]"));
  const maps = await app.driver.executeScript(
    "return [...document.querySelectorAll('[data-testid=dungeon-map]')].map((i) => i.src)",
  );
  assert.ok(maps.includes(`${site.origin}/images/mythic/map/stonecore.jpg`));
  assert.ok(maps.includes(`${site.origin}/images/mythic/map/lost%20city%20of%20the%20tolvir.jpg`));
  await shot(app, "leaderboards-dungeons-en");

  await click(app, "[data-testid=mplus-tab-affixes]");
  await waitFor("the affix cards", () => exists(app, "[data-testid=pool-card-high][data-state=active]"));
  await click(app, "[data-testid=affix-library-toggle]");
  await waitFor("the library", async () => (await count(app, "[data-testid=library-card]")) === 5);
  await shot(app, "leaderboards-affixes-en");

  await click(app, "[data-testid=lb-tab-pvp]");
  await waitFor("the 2v2 teams", async () => (await count(app, "[data-testid=team-row]")) === 3);
  await shot(app, "leaderboards-pvp-en");
  await click(app, "[data-testid=lb-tab-raids]");
  await waitFor("the raids", async () => (await count(app, "[data-testid=raid-section]")) === 4);
  await shot(app, "leaderboards-raids-en");

  // The changelog and the live feed page.
  await open(app, "/changelog");
  await waitFor("the changelog", async () => (await count(app, "[data-testid=changelog-entry]")) === 5);
  await shot(app, "changelog-en");
  await open(app, "/pulse");
  await waitFor("the live feed", async () => (await count(app, "[data-testid=pulse-row]")) === 7);
  await shot(app, "pulse-en");

  // The transmog wishlist: search, add, then remove.
  await open(app, "/transmog");
  await waitFor(
    "the wishlist",
    async () => (await text(app, "[data-testid=wishlist-heading]")) === "On your wishlist (0)",
  );
  await type(app, "[data-testid=transmog-search]", "blade");
  await waitFor("the search results", async () => (await count(app, "[data-testid=result-row]")) === 2);
  await clickText(app, "+ Add");
  await waitFor(
    "the added item",
    async () => (await text(app, "[data-testid=wishlist-heading]")) === "On your wishlist (1)",
  );
  await clickText(app, "Where?");
  await waitFor("the item's sources", () => exists(app, "[data-testid=source-line]"));
  await shot(app, "transmog-en");
  await clickText(app, "Remove");
  await waitFor(
    "the removed item",
    async () => (await text(app, "[data-testid=wishlist-heading]")) === "On your wishlist (0)",
  );
  const wishlistCalls = await (
    await fetch(`${site.origin}/__fixture/requests?path=/launcher_api/account/wishlist`)
  ).json();
  const posted = (Array.isArray(wishlistCalls) ? wishlistCalls : (wishlistCalls.requests ?? []))
    .filter((r) => r.method === "POST")
    .map((r) => `${r.path} ${r.body}`);
  assert.equal(posted.length, 2);
  assert.match(posted[0], /^\/launcher_api\/account\/wishlist \{"itemId":\d+\}$/);
  assert.match(posted[1], /^\/launcher_api\/account\/wishlist\/remove \{"itemId":\d+\}$/);

  // The same pages in German.
  await app.driver.executeScript(
    `localStorage.setItem('brisvale.i18n', JSON.stringify({state: {locale: 'de', hasChosen: true}, version: 0}));`,
  );
  await open(app, "/home");
  await waitFor("the German widgets", async () => (await text(app, "[data-testid=widget-affixes]"))?.includes("Woche"));
  await waitFor("the news pictures", () => picturesLoaded(app, "[data-testid=news-entry] img"));
  await app.driver.executeScript("document.querySelector('[data-testid=home-widgets]').scrollIntoView()");
  await shot(app, "home-widgets-de");
  await open(app, "/leaderboards/mythicplus?tab=affixes");
  await waitFor("the German affix cards", () => exists(app, "[data-testid=pool-card-high][data-state=active]"));
  await shot(app, "leaderboards-affixes-de");
  await open(app, "/transmog");
  await waitFor(
    "the German wishlist",
    async () => (await text(app, "[data-testid=wishlist-heading]")) === "Auf deiner Wunschliste (0)",
  );
  await shot(app, "transmog-de");
}
