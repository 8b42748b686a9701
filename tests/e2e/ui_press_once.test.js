// A press acts once, in the real window, in German at the smallest window (900 × 600), by keyboard:
// the same key pressed twice, 250 ms apart, on a control that starts work acts once. The second
// press lands on the pressed control, pending while its work runs, or, where the control goes with
// its work, on a place in view that no key presses; it never acts on a control the player did not
// press. One table: Install, Repair, Play with a patch to fetch, an administrator's Save of a
// checkbox and of a text area, a wishlist item's Remove (of five), a vote.
// Against the fixture web site, a loopback patch mirror and a fake Wine; needs a test build of the
// UI (BRISVALE_UI_TEST_BUILD=ON).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, rmSync } from "node:fs";
import path from "node:path";

import webdriver from "selenium-webdriver";

import { sleep, waitFor } from "./harness.js";
import {
  click,
  count,
  exists,
  signInWithCode,
  germanSmallWindow,
  mainScrollTop,
  open,
  pageFailure,
  shot,
  tabTo,
  type,
  voteSiteIds,
} from "./page.js";
import { startPlayWorld } from "./play_support.js";

const { Key } = webdriver;

// About four seconds at the slow mirror's pace: a run that is still going when it is looked at.
const PATCH = { path: "Data/enGB/patch-enGB-4.MPQ", bytes: Buffer.alloc(6 * 1024 * 1024, 7), locale: "enGB" };

let world;
let app;
let site;
let installDir;
let wineLog;
before(async () => {
  world = await startPlayWorld({
    editData: (data) => {
      data.transmog.wishlists.bram = data.transmog.items.slice(0, 5).map((item) => item.id);
      return data;
    },
    patches: [PATCH],
  });
  ({ app, site, installDir, wineLog } = world);
  await germanSmallWindow(app, () => open(app, "/login"));
  // bram, an administrator, with his second factor.
  await signInWithCode(app, "bram", "s3cret-pass-äöü", "246810");
  // The install folder, chosen on the install page.
  await open(app, "/install");
  await waitFor("the install page", () => exists(app, "[data-testid=install-page]"), 20000);
  await app.call("__test.queueDialogAnswers", [installDir]);
  await markButton("Ordner wählen");
  await click(app, "[data-pressed]");
  await waitFor("the install folder", async () => (await fieldValue("#install-dir")) === installDir);
});
after(async () => {
  await world?.stop();
});

const press = (key) => app.driver.actions().sendKeys(key).perform();

/** The same key twice, 250 ms apart: a quick double press. */
async function twice(key) {
  await press(key);
  await sleep(250);
  await press(key);
}

const fieldValue = (css) => app.driver.executeScript("return document.querySelector(arguments[0])?.value", css);

/** Marks the button whose text is `label` (or the element `css` finds) for the steps that follow. */
const markButton = (label, css = null) =>
  app.driver.executeScript(
    `document.querySelectorAll("[data-pressed]").forEach((e) => e.removeAttribute("data-pressed"));
     const el = arguments[1] ? document.querySelector(arguments[1])
       : [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0]);
     el.setAttribute("data-pressed", "");`,
    label,
    css,
  );

/**
 * Where the focus is: on the marked control or not, whether a key presses what holds it (a control
 * that is switched on), and whether it shows whole in the main area.
 */
const focusNow = () =>
  app.driver.executeScript(`
    const a = document.activeElement;
    if (!a || a === document.body || a === document.documentElement) return { on: "body" };
    const control = a.matches("button, a[href], input, select, textarea, summary, [role=button], [role=tab]");
    const off = a.disabled === true || a.getAttribute("aria-disabled") === "true";
    const r = a.getBoundingClientRect();
    const m = document.querySelector("main").getBoundingClientRect();
    const view = { top: Math.max(m.top, 0), bottom: Math.min(m.bottom, innerHeight) };
    return {
      on: a.getAttribute("data-testid") || a.getAttribute("aria-label") || a.textContent.trim().slice(0, 40),
      pressed: a.hasAttribute("data-pressed"),
      acts: control && !off,
      inView: r.height > 0 && (r.top >= view.top - 1 && r.bottom <= view.bottom + 1 || r.top <= view.top && r.bottom >= view.bottom),
    };`);

/** The focus is on the pressed control, or on a place that no key presses; either in view. */
async function focusHolds(when) {
  const now = await focusNow();
  assert.ok(now.pressed || (now.on !== "body" && !now.acts), `the focus ${when}: ${JSON.stringify(now)}`);
  assert.ok(now.inView, `the focus in view ${when}: ${JSON.stringify(now)}`);
}

/** Holds the fixture site's replies to exactly `where` (a path) back for `delayMs` (0 ends it). */
const holdReplies = (where, delayMs) =>
  fetch(`${site.origin}/__fixture/delays`, { method: "PUT", body: JSON.stringify({ path: where, delayMs }) });

/** The requests the fixture site received at `where` (a prefix), with `method`. */
const requestsTo = async (where, method = null) =>
  (await (await fetch(`${site.origin}/__fixture/requests?path=${encodeURIComponent(where)}`)).json()).requests.filter(
    (r) => method === null || r.method === method,
  );

const installPhase = () =>
  app.driver.executeScript("return document.querySelector('[data-testid=install-page]')?.dataset.phase");
const playPhase = () =>
  app.driver.executeScript("return document.querySelector('[data-testid=home-page]')?.dataset.phase");

/** Takes the patched file away, so that a run or a Play has it to fetch. */
function unpatch() {
  rmSync(path.join(installDir, PATCH.path), { force: true });
  rmSync(wineLog, { force: true });
}

/** A run on the install page, started by `label`: it goes on after the second press and ends done. */
const patchRun = (label) => ({
  key: Key.ENTER,
  prepare: async () => {
    unpatch();
    await open(app, "/install");
    await waitFor("the install page", () => exists(app, "[data-testid=install-page]"), 20000);
    await markButton(label);
  },
  verify: async () => {
    await sleep(500);
    assert.equal(await installPhase(), "running", "the run goes on after the second press");
    await focusHolds("while the run goes on");
    await waitFor("the run done", async () => (await installPhase()) === "done", 60000);
    assert.ok(existsSync(path.join(installDir, PATCH.path)), "the file was fetched");
    await focusHolds("once the run has ended");
  },
});

/** An administrator's Save of the setting `key` after its editor got `edit`; the site stores `stored`. */
const adminSave = (key, edit, stored) => ({
  prepare: async () => {
    await open(app, "/admin");
    const editor = `[data-testid=admin-edit-${key}]`;
    await waitFor("the setting", () => exists(app, editor), 20000);
    await edit(editor);
    await markButton(null, `[data-testid=admin-save-${key}]`);
    // The save's reply takes a moment: the second press comes while it is out.
    await holdReplies("/launcher_api/admin/settings", 1000);
    return (await requestsTo("/launcher_api/admin/settings", "POST")).length;
  },
  verify: async (posts) => {
    await focusHolds("while the save is out");
    await waitFor("the save landed", async () =>
      /Saved/.test(await app.driver.executeScript(`return document.querySelector("[data-pressed]").textContent`)),
    );
    await holdReplies("/launcher_api/admin/settings", 0);
    assert.equal(await exists(app, `[data-testid=admin-revert-${key}]`), false, "no unsaved edit is left");
    const sent = (await requestsTo("/launcher_api/admin/settings", "POST")).slice(posts);
    assert.deepEqual(
      sent.map((r) => JSON.parse(r.body)),
      [{ key, value: stored }],
      "one save, of what the player set",
    );
    const reply = await app.invoke("cms_fetch", {
      cmsBase: site.origin,
      method: "GET",
      path: "/launcher_api/admin/settings",
      body: null,
    });
    assert.equal(reply.settings.find((s) => s.key === key).value, stored, "the site stores what the player set");
    await focusHolds("once the save has landed");
  },
});

const BANNER = "Saison 4 läuft";
const WISHLIST_ROW = "[data-testid=wishlist-item]";

const ROWS = [
  ["Install", { ...patchRun("Installation starten") }],
  ["Repair", { ...patchRun("Reparieren") }],
  [
    "Play with a patch to fetch",
    {
      key: Key.ENTER,
      prepare: async () => {
        unpatch();
        await open(app, "/home");
        await waitFor(
          "Play",
          async () => (await playPhase()) === "idle" && (await exists(app, "[data-testid=play-button]")),
        );
        await markButton(null, "[data-testid=play-button]");
      },
      verify: async () => {
        await sleep(300);
        await focusHolds("while Play's flow runs");
        await waitFor("the game started", () => existsSync(wineLog), 60000);
        await waitFor("the flow back at rest", async () => (await playPhase()) === "idle", 30000);
        assert.ok(existsSync(path.join(installDir, PATCH.path)), "the patch was fetched, Play not cancelled");
        await focusHolds("once the game has ended");
      },
    },
  ],
  [
    "an administrator's Save of a checkbox",
    {
      key: Key.SPACE,
      ...adminSave(
        "launcher_maintenance",
        async (box) => {
          await tabTo(app, box);
          await press(Key.SPACE);
          assert.equal(
            await app.driver.executeScript("return document.querySelector(arguments[0]).checked", box),
            true,
          );
        },
        "1",
      ),
    },
  ],
  [
    "an administrator's Save of a text area",
    {
      key: Key.ENTER,
      ...adminSave(
        "launcher_banner",
        async (area) => {
          await type(app, area, BANNER);
          assert.equal(await fieldValue(area), BANNER);
        },
        BANNER,
      ),
    },
  ],
  [
    "a wishlist item's Remove (of five)",
    {
      key: Key.ENTER,
      prepare: async () => {
        await open(app, "/transmog");
        await waitFor("five items on the wishlist", async () => (await count(app, WISHLIST_ROW)) === 5, 20000);
        // Search results above the wishlist: its heading is out of view at its fourth item.
        await type(app, "[data-testid=transmog-search]", "of");
        await waitFor("the search results", async () => (await count(app, "[data-testid=result-row]")) >= 3, 10000);
        await markButton(null, `${WISHLIST_ROW}:nth-child(4) button:last-child`);
        await holdReplies("/launcher_api/account/wishlist/remove", 600);
        const names = await app.driver.executeScript(
          `return [...document.querySelectorAll("${WISHLIST_ROW} [data-testid=item-name]")].map((n) => n.textContent)`,
        );
        return { removes: (await requestsTo("/launcher_api/account/wishlist/remove")).length, names };
      },
      beforePress: async () => ({ top: await mainScrollTop(app) }),
      verify: async ({ removes, names }, { top }) => {
        await waitFor("the item gone", async () => (await count(app, WISHLIST_ROW)) === 4, 10000);
        await holdReplies("/launcher_api/account/wishlist/remove", 0);
        await sleep(1000);
        const left = await app.driver.executeScript(
          `return [...document.querySelectorAll("${WISHLIST_ROW} [data-testid=item-name]")].map((n) => n.textContent)`,
        );
        assert.deepEqual(
          left,
          names.filter((_, i) => i !== 3),
          "exactly the fourth item is gone",
        );
        assert.equal((await requestsTo("/launcher_api/account/wishlist/remove")).length, removes + 1, "one removal");
        await focusHolds("after the removal");
        // The view stays where the player was: only as far up as the shorter page makes it.
        const [now, max] = await app.driver.executeScript(
          "const m = document.querySelector('main'); return [m.scrollTop, m.scrollHeight - m.clientHeight]",
        );
        assert.equal(now, Math.min(top, max), `the view did not jump (${top} → ${now})`);
      },
    },
  ],
  [
    "a vote",
    {
      key: Key.ENTER,
      prepare: async () => {
        await open(app, "/vote");
        const [first] = await voteSiteIds(app);
        await markButton(null, `[data-testid=${first}] [data-testid=vote-button]`);
        const record = `/launcher_api/vote/${first.slice("vote-site-".length)}/record`;
        await holdReplies(record, 1500);
        return { record, votes: (await requestsTo(record)).length };
      },
      verify: async ({ record, votes }) => {
        await sleep(100);
        await focusHolds("while the vote is out");
        await waitFor("the vote answered", () =>
          app.driver.executeScript(
            "return !!document.querySelector('[data-testid=vote-success], [data-testid=vote-error]')",
          ),
        );
        await holdReplies(record, 0);
        await sleep(500);
        assert.equal((await requestsTo(record)).length, votes + 1, "one vote sent");
        await focusHolds("once the vote has answered");
      },
    },
  ],
];

for (const [name, row] of ROWS) {
  test(`${name}: the same key twice acts once, and the focus stays on the pressed control or a place no key presses`, async () => {
    try {
      const prepared = await row.prepare();
      await tabTo(app, "[data-pressed]");
      const before = row.beforePress ? await row.beforePress() : null;
      await twice(row.key);
      await row.verify(prepared, before);
      await shot(app, `press-once-${name.replace(/\W+/g, "-")}-de`);
    } catch (e) {
      throw await pageFailure(app, `press-once-${name.replace(/\W+/g, "-")}`, e);
    }
  });
}
