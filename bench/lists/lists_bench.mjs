// Long-list benchmark: the longest gap between two frames while a page with a long list appears,
// and while it is then scrolled to its end, with every list at 5,000 entries beside the same page
// with the fixture site's own data. Runs the real launcher (test-build UI) on a private Xvfb
// display through the end-to-end harness, against the fixture web site.
//
//   node bench/lists/lists_bench.mjs [entries]      (BRISVALE_LAUNCHER selects the binary)
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { repoRoot, sleep, startFixtureSite, startLauncher, waitFor } from "../../tests/e2e/harness.js";
import { click, clickText, exists, openTestUi, signIn } from "../../tests/e2e/page.js";

const entries = Number(process.argv[2] ?? 5000);
const QUIET_MS = 1500; // no frame gap above GAP_QUIET_MS for this long: the page has settled
const GAP_QUIET_MS = 100;
const SETTLE_LIMIT_MS = 90_000;

/** `count` entries made from the fixture's own by cycling them, each with its own id and name. */
function grow(list, count, vary) {
  return Array.from({ length: count }, (_, i) => vary(structuredClone(list[i % list.length]), i));
}

/** The fixture data with every list of the benchmark at `count` entries. */
function longData(data, count) {
  const d = structuredClone(data);
  d.characters.aria = grow(d.characters.aria, count, (c, i) => ({ ...c, id: 10_000 + i, name: `${c.name} ${i}` }));
  d.changelog = grow(d.changelog, count, (e, i) => ({ ...e, id: 10_000 + i, title: `${e.title} ${i}` }));
  d.armory.Thalindra.raidProgress = grow(d.armory.Thalindra.raidProgress, count, (r, i) => ({
    ...r,
    raidName: `${r.raidName} ${i}`,
  }));
  d.armory.Thalindra.collections.mounts = grow(d.armory.Thalindra.collections.mounts, count, (m, i) => ({
    ...m,
    spellId: 100_000 + i,
    name: `${m.name} ${i}`,
  }));
  d.arena["2v2"] = grow(d.arena["2v2"], count, (t, i) => ({ ...t, teamId: 10_000 + i, name: `${t.name} ${i}` }));
  d.shop.items = grow(d.shop.items, count, (it, i) => ({ ...it, id: 10_000 + i, name: `${it.name} ${i}` }));
  d.pulse = grow(d.pulse, count, (e) => e);
  d.topGuilds = grow(d.topGuilds, count, (g, i) => ({ ...g, guildId: 10_000 + i, name: `${g.name} ${i}` }));
  d.mythic.runs = grow(d.mythic.runs, count, (r) => r);
  // Dungeons the site has no map picture for: every card's picture fails.
  d.mythic.dungeons = [
    ...d.mythic.dungeons,
    ...Array.from({ length: count - d.mythic.dungeons.length }, (_, i) => ({
      mapId: 100_000 + i,
      name: `Unmapped Vault ${i}`,
      timeLimitSec: 1800 + (i % 900),
    })),
  ];
  d.mythic.maps = data.mythic.dungeons.map((x) => x.name);
  return d;
}

// Each list: where it is, what marks its entries, and what to do to show it (default: go there).
const LISTS = [
  { name: "Mythic+ runs", path: "/leaderboards/mythicplus", entry: "[data-testid=run-row]" },
  { name: "Mythic+ dungeons", path: "/leaderboards/mythicplus?tab=dungeons", entry: "[data-testid=dungeon-card]" },
  { name: "changelog", path: "/changelog", entry: "[data-testid=changelog-entry]" },
  {
    name: "armory raids tab",
    path: "/armory/Thalindra",
    ready: "[data-testid=armory-sheet]",
    show: (app) => click(app, "[data-testid=armory-tab-dungeonsRaids]"),
    entry: "[data-testid=raid-card]",
  },
  {
    name: "armory collections",
    path: "/armory/Thalindra",
    ready: "[data-testid=armory-sheet]",
    show: (app) => click(app, "[data-testid=armory-tab-collections]"),
    entry: "[data-testid=collection-tile]",
  },
  { name: "characters", path: "/characters", entry: "[data-testid=realm-section]" },
  { name: "PvP", path: "/leaderboards/pvp", entry: "[data-testid=team-row]" },
  { name: "shop", path: "/shop", entry: "[data-testid=shop-buy]" },
  { name: "live feed", path: "/pulse", entry: "[data-testid=pulse-row]" },
  { name: "top guilds", path: "/home", entry: "[data-testid=guild-line]" },
];

// In the page: a frame recorder (timestamps of every animation frame since it started).
const START_FRAMES = `
  const rec = { frames: [], on: true };
  const tick = (t) => { rec.frames.push(t); if (rec.on) requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  window.__frames = rec;`;

// In the page: {longest gap, quiet for how long, frames} of the recording so far.
const READ_FRAMES = `
  const f = window.__frames.frames;
  let longest = 0;
  let quietSince = f[0] ?? performance.now();
  for (let i = 1; i < f.length; i++) {
    const gap = f[i] - f[i - 1];
    longest = Math.max(longest, gap);
    if (gap > ${GAP_QUIET_MS}) quietSince = f[i];
  }
  const sinceLast = f.length ? performance.now() - f[f.length - 1] : 0;
  if (sinceLast > ${GAP_QUIET_MS}) quietSince = performance.now();
  return { longest: Math.max(longest, sinceLast), quietMs: performance.now() - quietSince, frames: f.length };`;

const go = (app, address) =>
  app.driver.executeScript(
    "history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))",
    address,
  );

/** Records frames from now until `entry` shows and the page has been quiet; the longest gap in ms. */
async function longestGap(app, entry, act) {
  await app.driver.executeScript(START_FRAMES);
  await act();
  const started = Date.now();
  for (;;) {
    await sleep(250);
    const shown = await exists(app, entry);
    const r = await app.driver.executeScript(READ_FRAMES);
    if (shown && r.quietMs >= QUIET_MS) {
      await app.driver.executeScript("window.__frames.on = false");
      return r.longest;
    }
    if (Date.now() - started > SETTLE_LIMIT_MS) throw new Error(`${entry} did not settle`);
  }
}

// In the page: scrolls the box the list scrolls in down by one view per frame to its end.
const SCROLL_TO_END = `
  const done = arguments[arguments.length - 1];
  let box = document.querySelector(arguments[0]);
  while (box && !(/auto|scroll/.test(getComputedStyle(box).overflowY) && box.scrollHeight > box.clientHeight))
    box = box.parentElement;
  if (!box) return done();
  const step = () => {
    const end = box.scrollHeight - box.clientHeight;
    if (box.scrollTop >= end - 1) return done();
    box.scrollTop = Math.min(end, box.scrollTop + box.clientHeight);
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);`;

async function measure(dataFile) {
  const site = await startFixtureSite({ data: dataFile });
  const app = await startLauncher();
  const results = {};
  try {
    await openTestUi(app, { cmsBase: site.origin });
    if (await exists(app, "[data-testid=language-picker]")) await clickText(app, "Continue");
    await signIn(app, "aria", "correct horse battery");
    await waitFor("the home page", () => exists(app, "[data-testid=home-page]"), 60_000);
    for (const list of LISTS) {
      await go(app, "/addons");
      await waitFor("a short page", () => exists(app, "h1"));
      let show = () => go(app, list.path);
      if (list.ready) {
        await go(app, list.path);
        await waitFor(list.ready, () => exists(app, list.ready), 60_000);
        show = () => list.show(app);
      }
      const load = await longestGap(app, list.entry, show);
      const scroll = await longestGap(app, list.entry, () =>
        app.driver.executeAsyncScript(SCROLL_TO_END, list.entry).catch(() => undefined),
      );
      results[list.name] = { load, scroll };
      console.log(`  ${list.name}: appears ${load.toFixed(0)} ms, scrolled to its end ${scroll.toFixed(0)} ms`);
    }
  } finally {
    await app.stop();
    site.stop();
  }
  return results;
}

const dir = mkdtempSync(path.join(os.tmpdir(), "brisvale-lists-bench-"));
try {
  const fixtureFile = path.join(repoRoot, "tests/fixture-site/data.json");
  const longFile = path.join(dir, "long.json");
  writeFileSync(longFile, JSON.stringify(longData(JSON.parse(readFileSync(fixtureFile, "utf8")), entries)));
  console.log("fixture data:");
  const small = await measure(fixtureFile);
  console.log(`${entries} entries per list:`);
  const long = await measure(longFile);
  console.log(`\nlongest frame gap (ms), fixture data → ${entries} entries (ratio)`);
  for (const { name } of LISTS) {
    const row = ["load", "scroll"].map((k) => {
      const a = small[name][k];
      const b = long[name][k];
      return `${k} ${a.toFixed(0)} → ${b.toFixed(0)} (${(b / a).toFixed(1)}×)`;
    });
    console.log(`${name.padEnd(18)} ${row.join("   ")}`);
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
