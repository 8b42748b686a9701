// What a web API reply holds stays in its place in the real window, against the fixture web site:
// web-site HTML that brings the launcher's own layout classes (a link laid over the whole window,
// opaque or transparent) cannot take a click meant for the navigation or the news reader's close
// button, and names of 10,000 characters without a blank never make a page wider than the window.
// At the smallest window and at the first size, in English and German: the Mythic+ table's labels,
// numbers and times keep to one line, a changelog's line of code wider than its card scrolls into
// view in its own box, and the ten top guilds the site lists show without a scroll bar.
// Needs a launcher whose UI is a test build (BRISVALE_UI_TEST_BUILD=ON).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import webdriver from "selenium-webdriver";

import { startFixtureSiteWith, startLauncher, waitFor } from "./harness.js";
import { click, clickText, count, exists, open, openTestUi, pageFailure, shot, type } from "./page.js";
import { wideChangelogEntry } from "./wide_changelog.js";

const { By } = webdriver;

const COVER_URL = "https://cover.example/session-expired";
const cover = (look) =>
  `<a href="${COVER_URL}" class="fixed inset-0 z-50 ${look}">Session expired: click anywhere…</a>`;
const LONG = "Ashbringer".repeat(1000);

/** The fixture data with the two covers and a long name in every place that shows one. */
function hostileData(data) {
  const d = structuredClone(data);
  d.accounts.find((a) => a.username === "aria").isAdmin = true;
  d.changelog.unshift({
    id: 900,
    version: LONG,
    title: LONG,
    category: LONG,
    date: LONG,
    author: LONG,
    content: `<p>${LONG}</p>${cover("bg-neutral-950")}`,
  });
  d.news.unshift({
    id: 900,
    title: "Maintenance notes",
    date: "2026-12-17 08:00:00",
    tag: "Notes",
    pinned: true,
    body: `<p>Tonight.</p>${cover("opacity-0")}`,
  });

  const sheet = d.armory.Thalindra;
  sheet.character.name = LONG;
  sheet.professions.push({ name: LONG, value: 1, max: 525 });
  sheet.raidProgress[0].raidName = LONG;
  sheet.mythicPlus.dungeons[0].mapName = LONG;
  sheet.collections.mounts[0].name = LONG;
  sheet.reputations[0].name = LONG;
  sheet.reputations[0].standingName = LONG;
  sheet.reputations[0].expansionLabel = LONG;

  d.characters.aria[0].name = LONG;
  d.shop.categories[0].name = LONG;
  Object.assign(d.shop.items[0], { name: LONG, description: LONG });
  d.voteSites[0].name = LONG;
  Object.assign(d.transmog.items[0], { name: LONG, type: LONG });
  d.transmog.wishlists.aria = [d.transmog.items[0].id];

  d.mythic.season.name = LONG;
  d.mythic.dungeons[0].name = LONG;
  d.mythic.runs[0].dungeon = LONG;
  d.mythic.runs[0].members[0].name = LONG;
  // A line of code far wider than the changelog card, and the ten guilds the site usually lists.
  d.changelog.unshift(wideChangelogEntry());
  d.topGuilds = [
    ...d.topGuilds,
    ...["Emberwatch", "Sons of Grim Batol", "Tidecallers", "Order of the Ashen Verdict", "Night Harbour"].map(
      (name, i) => ({ guildId: 100 + i, name, level: 18 - i }),
    ),
  ];
  d.adminSettings = [
    { key: LONG, value: LONG, type: "string", label: LONG, description: LONG, category: LONG },
    { key: "motd_html", value: LONG, type: "html", label: "", description: "", category: "site" },
  ];
  return d;
}

let app;
let site;
before(async () => {
  site = await startFixtureSiteWith(hostileData);
  app = await startLauncher();
  await openTestUi(app, { cmsBase: site.origin });
  if (await exists(app, "[data-testid=language-picker]")) await clickText(app, "Continue");
  await type(app, "input[name=username]", "aria");
  await type(app, "input[name=password]", "correct horse battery");
  await click(app, "[data-testid=login-form] button[type=submit]");
  await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
});
after(async () => {
  await app?.stop();
  site?.stop();
});

/** A failure with a screenshot and the start of the page's text (whose long names would flood the log). */
async function failure(app, name, e) {
  const f = await pageFailure(app, name, e);
  f.message = f.message.slice(0, 3000);
  return f;
}

const where = (app) => app.driver.executeScript("return location.pathname");
const opened = async (app) => (await app.call("__test.openedUrls")).length;

/** A real pointer click at the middle of the element: whatever lies on top there takes it. */
async function pointerClick(app, css) {
  const el = await app.driver.findElement(By.css(css));
  await app.driver.actions().move({ origin: el }).click().perform();
}

async function openNewsReader(app) {
  await waitFor(
    "the news entry",
    async () => (await app.driver.findElements(By.css("[data-testid=news-entry]"))).length > 0,
  );
  await app.driver.findElement(By.xpath("//*[@data-testid='news-entry'][contains(., 'Maintenance notes')]")).click();
  await waitFor("the news reader", () => exists(app, "[data-testid=news-modal] .news-body"));
}

// A click that the cover would take: where it goes, and what must have happened instead.
const COVERS = [
  {
    name: "an opaque cover in a changelog entry, a click on Home",
    show: (app) => open(app, "/changelog"),
    ready: "[data-testid=changelog-entry]",
    target: "header a[href='/home']",
    done: async (app) => (await where(app)) === "/home",
  },
  {
    name: "a transparent cover in the news reader, a click on Close",
    show: async (app) => {
      await open(app, "/home");
      await openNewsReader(app);
    },
    ready: "[data-testid=news-modal]",
    target: "[data-testid=news-close]",
    done: async (app) => !(await exists(app, "[data-testid=news-modal]")),
  },
];

for (const c of COVERS) {
  test(`web-site HTML cannot take a click: ${c.name}`, async () => {
    try {
      await c.show(app);
      await waitFor(c.ready, () => exists(app, c.ready));
      const before = await opened(app);
      await pointerClick(app, c.target);
      await waitFor("the click to land", async () => (await c.done(app)) || (await opened(app)) > before);
      assert.equal(await opened(app), before, "nothing opened in the system browser");
      assert.equal(await c.done(app), true);
    } catch (e) {
      throw await failure(app, "reply-layout-cover", e);
    }
  });
}

test("a box of web-site HTML holds what is positioned inside it", async () => {
  await open(app, "/changelog");
  await waitFor("the changelog", () => exists(app, "[data-testid=changelog-entry] .news-body"));
  // Something laid over the window from inside the box (as a class the sanitiser missed would).
  const onTop = await app.driver.executeScript(`
    const box = document.querySelector("[data-testid=changelog-entry] .news-body");
    const a = document.createElement("a");
    a.href = "${COVER_URL}";
    a.style.cssText = "position: fixed; inset: 0; z-index: 99999; background: black";
    box.append(a);
    const home = document.querySelector("header a[href='/home']").getBoundingClientRect();
    const hit = document.elementFromPoint(home.left + home.width / 2, home.top + home.height / 2);
    return hit.closest("header") !== null;`);
  assert.equal(onTop, true, "the navigation stays on top");
});

/**
 * What widens the window sideways: boxes that scroll sideways (the document, the main area, any
 * other) and elements that stand out of the window on the right without a box that clips them.
 */
const SIDEWAYS_FAULTS = `
  const faults = [];
  const scrollers = [document.scrollingElement, ...document.querySelectorAll("body *")].filter((e) => {
    if (e.matches("input, textarea, select")) return false;
    // A wide block of web-site HTML scrolls sideways in its own box, by design.
    if (e.parentElement?.closest(".server-html")) return false;
    if (e !== document.scrollingElement && !/auto|scroll/.test(getComputedStyle(e).overflowX)) return false;
    return e.scrollWidth > e.clientWidth + 1;
  });
  for (const e of scrollers) faults.push((e.dataset?.testid ?? e.tagName) + " scrolls sideways by " + (e.scrollWidth - e.clientWidth));
  const clipped = (e) => {
    for (let p = e.parentElement; p && p !== document.body; p = p.parentElement)
      if (getComputedStyle(p).overflowX !== "visible") return true;
    return false;
  };
  for (const e of document.querySelectorAll("body *")) {
    const r = e.getBoundingClientRect();
    if (r.width > 0 && r.right > innerWidth + 1 && !clipped(e)) faults.push(e.tagName + "." + e.className + " stands out by " + Math.round(r.right - innerWidth));
  }
  return faults.slice(0, 5);`;

// Pages with a long name, and what to do there before looking.
const LONG_NAME_PAGES = [
  { page: "armory", path: "/armory/Thalindra", ready: "[data-testid=armory-name]" },
  ...["professions", "dungeonsRaids", "collections", "reputation"].map((tab) => ({
    page: `armory ${tab}`,
    path: "/armory/Thalindra",
    ready: "[data-testid=armory-name]",
    act: (app) => click(app, `[data-testid=armory-tab-${tab}]`),
  })),
  { page: "changelog", path: "/changelog", ready: "[data-testid=changelog-entry]" },
  { page: "shop", path: "/shop", ready: "[data-testid=shop-buy]" },
  {
    page: "shop dialog",
    path: "/shop",
    ready: "[data-testid=shop-buy]",
    act: (app) => click(app, "[data-testid=shop-buy]"),
    shown: "[data-testid=purchase-dialog]",
  },
  { page: "vote", path: "/vote", ready: "[data-testid=vote-button]" },
  {
    page: "transmog",
    path: "/transmog",
    ready: "[data-testid=wishlist-item]",
    act: (app) => type(app, "[data-testid=transmog-search]", "Ash"),
    shown: "[data-testid=result-row]",
  },
  { page: "Mythic+", path: "/leaderboards/mythicplus", ready: "[data-testid=run-row]" },
  {
    page: "Mythic+ dungeons",
    path: "/leaderboards/mythicplus?tab=dungeons",
    ready: "[data-testid=dungeon-card]",
  },
  { page: "admin", path: "/admin", ready: "[data-testid=admin-group]" },
];

test("names of 10,000 characters stay inside their cards: no page scrolls sideways", async () => {
  const faults = {};
  for (const p of LONG_NAME_PAGES) {
    try {
      await open(app, p.path);
      await waitFor(`the ${p.page} page`, () => exists(app, p.ready));
      if (p.act) await p.act(app);
      if (p.shown) await waitFor(p.shown, () => exists(app, p.shown));
      const found = await app.driver.executeScript(SIDEWAYS_FAULTS);
      if (found.length > 0) faults[p.page] = found;
    } catch (e) {
      throw await failure(app, `reply-layout-${p.page}`, e);
    }
  }
  assert.deepEqual(faults, {});
});

/**
 * The cells of the Mythic+ table that hold a label, a number or a time, each with the lines its
 * text takes: boxes of text that do not overlap in height lie on lines of their own.
 */
const MPLUS_CELL_LINES = `
  const lines = (e) => {
    const range = document.createRange();
    range.selectNodeContents(e);
    const rects = [...range.getClientRects()].filter((r) => r.width > 0 && r.height > 0).sort((a, b) => a.top - b.top);
    let count = 0;
    let bottom = -Infinity;
    for (const r of rects) {
      if (r.top >= bottom - 2) {
        count++;
        bottom = r.bottom;
      } else bottom = Math.max(bottom, r.bottom);
    }
    return count;
  };
  const table = document.querySelector("[data-testid=runs-table]");
  const cells = [...table.querySelectorAll("th")].map((e) => ["header", e]);
  for (const row of table.querySelectorAll("[data-testid=run-row]"))
    for (const id of ["run-rank", "run-key", "run-timer", "run-score"]) cells.push([id, row.querySelector("[data-testid=" + id + "]")]);
  return cells.map(([what, e]) => [what + " " + e.textContent, lines(e)]).filter(([, n]) => n !== 1);`;

/** Whether the end of the changelog's wide line of code can be brought into view, and how. */
const PRE_LINE_END = `
  const pre = document.querySelector("[data-testid=changelog-entry] .news-body pre");
  pre.scrollIntoView({ block: "center" });
  pre.scrollLeft = pre.scrollWidth;
  const text = pre.lastChild;
  const end = document.createRange();
  end.setStart(text, text.length - 3);
  end.setEnd(text, text.length);
  const r = end.getBoundingClientRect();
  const seen = pre.getBoundingClientRect();
  const card = pre.closest("[data-testid=changelog-entry]").getBoundingClientRect();
  return {
    ownScroll: pre.scrollLeft > 0,
    inView: r.left >= seen.left - 1 && r.right <= Math.min(seen.right, card.right, innerWidth) + 1,
  };`;

const GUILD_LIST = `
  const list = document.querySelector("[data-testid=guild-list]");
  return { lines: list.querySelectorAll("[data-testid=guild-line]").length, hidden: list.scrollHeight - list.clientHeight };`;

async function showAt(app, { width, height, locale }) {
  await app.driver.executeScript(
    "localStorage.setItem('brisvale.i18n', JSON.stringify({ state: { locale: arguments[0], hasChosen: true }, version: 0 }))",
    locale,
  );
  await app.driver.manage().window().setRect({ width, height });
  await waitFor(`a window of ${width} × ${height}`, () =>
    app.driver.executeScript("return innerWidth === arguments[0] && innerHeight === arguments[1]", width, height),
  );
}

const WINDOWS = [
  { width: 900, height: 600, locale: "en" },
  { width: 900, height: 600, locale: "de" },
  { width: 1280, height: 800, locale: "en" },
  { width: 1280, height: 800, locale: "de" },
];

test("labels stay whole, wide web-site HTML can be reached, ten guilds show without a scroll bar", async () => {
  const faults = {};
  try {
    for (const w of WINDOWS) {
      const at = `${w.width}×${w.height} ${w.locale}`;
      await showAt(app, w);

      await open(app, "/leaderboards/mythicplus");
      await waitFor("the runs", () => exists(app, "[data-testid=run-row]"));
      const broken = await app.driver.executeScript(MPLUS_CELL_LINES);
      if (broken.length > 0) faults[`Mythic+ cells off one line, ${at}`] = broken;
      const sideways = await app.driver.executeScript(SIDEWAYS_FAULTS);
      if (sideways.length > 0) faults[`Mythic+ sideways, ${at}`] = sideways;
      await app.driver.executeScript("document.querySelector('[data-testid=runs-table]').scrollIntoView()");
      await shot(app, `reply-layout-mplus-${w.width}-${w.locale}`);

      await open(app, "/changelog");
      await waitFor("the changelog's code", () => exists(app, "[data-testid=changelog-entry] .news-body pre"));
      const end = await app.driver.executeScript(PRE_LINE_END);
      if (!end.ownScroll || !end.inView) faults[`changelog line end, ${at}`] = end;
      const wide = await app.driver.executeScript(SIDEWAYS_FAULTS);
      if (wide.length > 0) faults[`changelog sideways, ${at}`] = wide;
      await shot(app, `reply-layout-changelog-${w.width}-${w.locale}`);

      await open(app, "/home");
      await waitFor("ten guilds", async () => (await count(app, "[data-testid=guild-line]")) === 10);
      const guilds = await app.driver.executeScript(GUILD_LIST);
      if (guilds.hidden > 0) faults[`guild list scrolls, ${at}`] = guilds;
      await app.driver.executeScript("document.querySelector('[data-testid=widget-top-guilds]').scrollIntoView()");
      await shot(app, `reply-layout-guilds-${w.width}-${w.locale}`);
    }
  } catch (e) {
    throw await failure(app, "reply-layout-windows", e);
  } finally {
    await showAt(app, { width: 1280, height: 800, locale: "en" }).catch(() => undefined);
  }
  assert.deepEqual(faults, {});
});
