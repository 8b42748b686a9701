// The forge glow in the real window: it pulses while the window is shown and focused, holds still
// while a game started with Play runs (a Wine stand-in that runs until the test ends it), and
// pulses again after game:closed. Nothing else on the page stops or moves with it. Needs a
// launcher whose UI is a test build (BRISVALE_UI_TEST_BUILD=ON); with a production UI it fails.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import {
  closeSync,
  existsSync,
  ftruncateSync,
  mkdirSync,
  openSync,
  readFileSync,
  readdirSync,
  writeFileSync,
} from "node:fs";
import { createServer } from "node:http";
import path from "node:path";

import { startFixtureSite, startLauncher, waitFor } from "./harness.js";
import { fakeWine, scratch } from "./native_support.js";
import { click, exists, open, openTestUi, pageFailure, signIn } from "./page.js";

const cleanups = [];
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

/** A patch mirror whose manifest lists nothing, so Play goes straight on to the launch. */
async function startEmptyMirror() {
  const manifest = JSON.stringify({ expansion: "cata", version: "15595-e2e", files: [], deletions: [] });
  const server = createServer((req, res) => {
    if (req.url.split("?")[0] !== "/manifests/cata.json") return res.writeHead(404).end();
    res.writeHead(200, { "content-type": "application/json" }).end(manifest);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) };
}

/** A client the launcher takes as installed: Wow.exe and a sparse Data folder over 5 GiB. */
function installedClient(dir) {
  mkdirSync(path.join(dir, "Data", "enGB"), { recursive: true });
  writeFileSync(path.join(dir, "Wow.exe"), "MZ");
  const fd = openSync(path.join(dir, "Data", "art.MPQ"), "w");
  ftruncateSync(fd, 5.5 * 1024 ** 3);
  closeSync(fd);
  writeFileSync(path.join(dir, "Data", "enGB", "realmlist.wtf"), "set realmlist 127.0.0.1\n");
  return dir;
}

/** The Wine stand-in started for `client` and its sleep, by process id. */
function gameProcesses(client) {
  const pids = readdirSync("/proc").filter((d) => /^\d+$/.test(d));
  const read = (pid, file) => {
    try {
      return readFileSync(`/proc/${pid}/${file}`, "utf8");
    } catch {
      return "";
    }
  };
  const wine = pids.filter((pid) => read(pid, "cmdline").includes(fakeWine) && read(pid, "cmdline").includes(client));
  const ppid = (pid) =>
    Number(
      read(pid, "stat")
        .slice(read(pid, "stat").lastIndexOf(")") + 2)
        .split(" ")[1],
    );
  const children = pids.filter((pid) => wine.includes(String(ppid(pid))));
  return [...wine, ...children].map(Number);
}

const glow = (app) =>
  app.driver.executeScript(
    `const g = document.querySelector(".forge-glow");
     if (!g) return null;
     const r = g.getBoundingClientRect();
     return {
       playStates: g.getAnimations().map((a) => a.playState),
       cssPlayState: getComputedStyle(g).animationPlayState,
       box: [r.left, r.top, r.width, r.height].map(Math.round),
       otherPaused: document.getAnimations().filter((a) => a.effect?.target !== g && a.playState === "paused").length,
     };`,
  );

const phase = (app) =>
  app.driver.executeScript("const e = document.querySelector('[data-testid=home-page]'); return e && e.dataset.phase");

test("the glow pulses while the window is shown and focused, holds still while the game runs, and pulses again after game:closed", async () => {
  const site = await startFixtureSite();
  cleanups.push(() => site.stop());
  const mirror = await startEmptyMirror();
  cleanups.push(() => mirror.close());
  const work = scratch("forge-glow");
  cleanups.push(() => work.remove());
  const client = installedClient(path.join(work.dir, "client"));
  const wineLog = path.join(work.dir, "wine.log");
  const app = await startLauncher({ env: { WINE: fakeWine, FAKE_WINE_LOG: wineLog, FAKE_WINE_SECONDS: "600" } });
  cleanups.push(() => app.stop());
  cleanups.push(() => {
    for (const pid of gameProcesses(client)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // already gone
      }
    }
  });

  try {
    await openTestUi(app, { cmsBase: site.origin, patchMirror: mirror.origin, realmlistHost: "127.0.0.1" });
    await app.driver.executeScript(
      `localStorage.setItem("brisvale.i18n", JSON.stringify({ state: { locale: "en", hasChosen: true }, version: 0 }));
       localStorage.setItem("brisvale.launcher", JSON.stringify({ state: { installDir: arguments[0], cachePolicy: "off" }, version: 2 }));`,
      client,
    );
    await open(app, "/login");
    await app.call("__test.focusWindow");
    await waitFor("the window's focus", () => app.driver.executeScript("return document.hasFocus()"));
    await signIn(app, "aria", "correct horse battery");
    await waitFor("the home page", () => exists(app, "[data-testid=play-button]"));

    const shown = await waitFor("the glow pulsing", async () => {
      const g = await glow(app);
      return g?.playStates[0] === "running" ? g : null;
    });
    assert.deepEqual(shown.playStates, ["running"]);
    assert.equal(shown.cssPlayState, "running");

    await click(app, "[data-testid=play-button]");
    await waitFor("the game to run", async () => (await phase(app)) === "running" && existsSync(wineLog), 30000);
    const running = await glow(app);
    assert.deepEqual(running.playStates, ["paused"], "the glow holds still while the game runs");
    assert.equal(running.cssPlayState, "paused");
    assert.deepEqual(running.box, shown.box, "the glow keeps its place and size");
    assert.equal(running.otherPaused, 0, "no other animation of the page is held");
    assert.equal(await app.driver.executeScript("return document.hasFocus()"), true, "the window still has the focus");

    // The game ends (the stand-in is stopped): game:closed, and the flow goes back to idle.
    for (const pid of gameProcesses(client)) process.kill(pid, "SIGTERM");
    await waitFor("the flow back to idle", async () => (await phase(app)) === "idle", 30000);
    const closed = await waitFor("the glow pulsing again", async () => {
      const g = await glow(app);
      return g?.playStates[0] === "running" ? g : null;
    });
    assert.equal(closed.cssPlayState, "running");
    assert.deepEqual(closed.box, shown.box);
  } catch (e) {
    throw await pageFailure(app, "forge-glow-failure", e);
  }
});
