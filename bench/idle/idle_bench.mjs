// Idle benchmark: what the launcher costs while nobody uses it, beside a bare WebKitGTK window,
// in one run on one private Xvfb display. The measured launchers run as a player starts them (no
// --automation, no WebDriver); WebDriver only prepares their folders beforehand (language chosen,
// loopback addresses, a remembered sign-in, an install folder) and finds where Play sits.
//
//   node bench/idle/idle_bench.mjs        (run_bench.sh builds what it needs and calls this)
//
// Environment: BRISVALE_LAUNCHER (a launcher whose UI is a test build), BARE_WINDOW (the
// benchmark's bare window), UI_DIST (the built page the launcher embeds), RUNS (start-up runs,
// default 5), CPU_SECONDS (length of each CPU window, default 10).
import { spawn, execFileSync } from "node:child_process";
import {
  closeSync,
  cpSync,
  existsSync,
  ftruncateSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readFileSync,
  readdirSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { createServer } from "node:http";
import os from "node:os";
import path from "node:path";

const work = mkdtempSync(path.join(os.tmpdir(), "brisvale-idle-bench-"));
const launcher = process.env.BRISVALE_LAUNCHER;
const bare = process.env.BARE_WINDOW;
const uiDist = process.env.UI_DIST;
const RUNS = Number(process.env.RUNS ?? 5);
const WINDOW_S = Number(process.env.CPU_SECONDS ?? 10);
for (const [name, value] of Object.entries({ BRISVALE_LAUNCHER: launcher, BARE_WINDOW: bare, UI_DIST: uiDist })) {
  if (!value || !existsSync(value)) throw new Error(`${name} must name an existing file or folder (got ${value})`);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- one private display for everything, the harness included -----------------------------
const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
  stdio: ["ignore", "ignore", "ignore", "pipe"],
});
process.env.DISPLAY = await new Promise((resolve) => {
  let text = "";
  xvfb.stdio[3].on("data", (d) => {
    text += d.toString();
    if (text.includes("\n")) resolve(`:${text.trim()}`);
  });
});
const { freshHome, repoRoot, startFixtureSite, startKeyring, startLauncher, waitFor } =
  await import("../../tests/e2e/harness.js");

const xdotool = (...args) => execFileSync("xdotool", args, { env: process.env }).toString().trim();

// --- /proc readings ---------------------------------------------------------------------------
const TICKS = 100; // USER_HZ
const bootMs = Number(readFileSync("/proc/stat", "utf8").match(/^btime (\d+)/m)[1]) * 1000;
function stat(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, "utf8");
  const f = text.slice(text.lastIndexOf(")") + 2).split(" ");
  return { ppid: Number(f[1]), cpu: Number(f[11]) + Number(f[12]), start: Number(f[19]) };
}
const startedMs = (pid) => bootMs + (stat(pid).start * 1000) / TICKS;
function allStats() {
  const out = new Map();
  for (const d of readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      out.set(Number(d), stat(d));
    } catch {
      // ended meanwhile
    }
  }
  return out;
}
const cmdline = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").replaceAll("\0", " ");
  } catch {
    return "";
  }
};
/** The process and its descendants, without the game (the Wine stand-in and what it runs). */
function family(root) {
  const stats = allStats();
  const out = [root];
  for (let i = 0; i < out.length; i++) {
    for (const [pid, s] of stats) {
      if (s.ppid === out[i] && !cmdline(pid).includes("fake-wine")) out.push(pid);
    }
  }
  return out;
}
const cpuTicks = (pids) => {
  const m = new Map();
  for (const p of pids) {
    try {
      m.set(p, stat(p).cpu);
    } catch {
      // gone
    }
  }
  return m;
};
/** CPU of the family as % of one core over `seconds`, and which process took what. */
async function cpuPercent(root, seconds = WINDOW_S) {
  const before = cpuTicks(family(root));
  const t0 = performance.now();
  await sleep(seconds * 1000);
  const elapsed = (performance.now() - t0) / 1000;
  const after = cpuTicks(family(root));
  let total = 0;
  const parts = [];
  for (const [pid, ticks] of after) {
    const used = ((ticks - (before.get(pid) ?? 0)) / TICKS / elapsed) * 100;
    total += used;
    parts.push(`${path.basename(cmdline(pid).split(" ")[0])} ${used.toFixed(1)}`);
  }
  return { total, parts: parts.join(", ") };
}
/** PSS (shared pages split between the processes that map them) and RSS of the family, in MiB. */
function memoryMiB(root) {
  let pss = 0;
  let rss = 0;
  for (const pid of family(root)) {
    try {
      pss += Number(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+)/m)[1]);
      rss += Number(readFileSync(`/proc/${pid}/status`, "utf8").match(/^VmRSS:\s+(\d+)/m)[1]);
    } catch {
      // gone
    }
  }
  return { pss: pss / 1024, rss: rss / 1024 };
}
const loadAverage = () =>
  os
    .loadavg()
    .map((x) => x.toFixed(1))
    .join(" ");

// --- the two programs -----------------------------------------------------------------------
function windowOf(pid) {
  return waitFor("the window", () => {
    try {
      return xdotool("search", "--onlyvisible", "--pid", String(pid)).split("\n")[0];
    } catch {
      return null;
    }
  });
}
const focus = (win) => xdotool("windowfocus", "--sync", win);

/** The launcher as a player starts it; resolves once its page has loaded (its log says so). */
async function runLauncher(home, extraEnv = {}, { keyring = true } = {}) {
  const { env } = freshHome(home);
  Object.assign(env, {
    PATH: process.env.PATH,
    LANG: "C.UTF-8",
    DISPLAY: process.env.DISPLAY,
    BRISVALE_TEST_UPDATE_FEED: "http://127.0.0.1:9/launcher-updates/latest.json",
    ...extraEnv,
  });
  const bus = keyring ? await startKeyring(env) : null;
  if (bus) env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  const logs = path.join(env.XDG_CONFIG_HOME, "Brisvale", "logs");
  rmSync(logs, { recursive: true, force: true });
  const child = spawn(launcher, [], { env, stdio: "ignore" });
  const loadedMs = await waitFor(
    "the launcher's page load",
    () => {
      if (!existsSync(logs)) return null;
      for (const f of readdirSync(logs)) {
        const line = readFileSync(path.join(logs, f), "utf8")
          .split("\n")
          .find((l) => l.includes(": page loaded"));
        if (line) return Date.parse(line.split(" ")[0]);
      }
      return null;
    },
    30000,
  );
  const started = startedMs(child.pid);
  return {
    pid: child.pid,
    startupMs: loadedMs - started,
    stop: async () => {
      child.kill("SIGTERM");
      await new Promise((r) => (child.exitCode !== null ? r() : child.once("exit", r)));
      await bus?.stop();
    },
  };
}

/** The bare window; `page` serves the built page instead of about:blank. */
async function runBare(page) {
  const { env } = freshHome();
  Object.assign(env, { PATH: process.env.PATH, LANG: "C.UTF-8", DISPLAY: process.env.DISPLAY });
  const bus = await startKeyring(env);
  env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  const child = spawn(bare, page ? ["--serve", page] : [], { env, stdio: ["ignore", "pipe", "ignore"] });
  const loadedMs = await new Promise((resolve, reject) => {
    let text = "";
    child.stdout.on("data", (d) => {
      text += d.toString();
      const m = text.match(/^loaded ([\d.]+)$/m);
      if (m) resolve(Number(m[1]) * 1000);
    });
    child.once("exit", (code) => reject(new Error(`bare window ended with ${code}`)));
  });
  return {
    pid: child.pid,
    startupMs: loadedMs - startedMs(child.pid),
    stop: async () => {
      child.kill("SIGTERM");
      await new Promise((r) => (child.exitCode !== null ? r() : child.once("exit", r)));
      await bus.stop();
    },
  };
}

// --- what the launchers talk to -------------------------------------------------------------
const site = await startFixtureSite();
const manifest = JSON.stringify({ expansion: "cata", version: "15595-bench", files: [], deletions: [] });
const mirror = createServer((req, res) => {
  if (req.url.split("?")[0] !== "/manifests/cata.json") return res.writeHead(404).end();
  res.writeHead(200, { "content-type": "application/json" }).end(manifest);
});
await new Promise((r) => mirror.listen(0, "127.0.0.1", r));
const mirrorOrigin = `http://127.0.0.1:${mirror.address().port}`;

// A client the launcher takes as installed: Wow.exe and a sparse Data folder of 5.5 GiB.
const client = path.join(work, "client");
mkdirSync(path.join(client, "Data", "enGB"), { recursive: true });
mkdirSync(path.join(client, "WTF"), { recursive: true });
writeFileSync(path.join(client, "Wow.exe"), "MZ");
const fd = openSync(path.join(client, "Data", "art.MPQ"), "w");
ftruncateSync(fd, 5.5 * 1024 ** 3);
closeSync(fd);
writeFileSync(path.join(client, "Data", "enGB", "realmlist.wtf"), "set realmlist 127.0.0.1\n");
writeFileSync(path.join(client, "WTF", "Config.wtf"), 'SET locale "enGB"\n');
const game = {
  WINE: path.join(repoRoot, "tests", "support", "fake-wine.sh"),
  FAKE_WINE_SECONDS: "600",
  FAKE_WINE_LOG: path.join(work, "wine.log"),
};

/** Ends the Wine stand-in and its sleep, which outlive the launcher as a game would. */
function endGame() {
  const wine = [...allStats().keys()].filter(
    (pid) => cmdline(pid).includes(game.WINE) && cmdline(pid).includes(client),
  );
  const stats = allStats();
  const sleepers = [...stats].filter(([, s]) => wine.includes(s.ppid)).map(([pid]) => pid);
  for (const pid of [...wine, ...sleepers]) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
}

// The page the bare window serves: the launcher's own build, with its logo (embedded apart).
const page = path.join(work, "page");
cpSync(uiDist, page, { recursive: true });
cpSync(path.join(repoRoot, "ui", "public", "logo.png"), path.join(page, "logo.png"));

// --- prepared folders -----------------------------------------------------------------------
const testConfig = { cmsBase: site.origin, patchMirror: mirrorOrigin, realmlistHost: "127.0.0.1" };
async function prepare({ signIn }) {
  const app = await startLauncher({ env: game });
  let play = null;
  try {
    await app.driver.get(
      `brisvale://localhost/login?brisvale-test-config=${encodeURIComponent(JSON.stringify(testConfig))}`,
    );
    await app.waitForPage();
    if ((await app.driver.executeScript("return document.documentElement.dataset.uiMode")) !== "test") {
      throw new Error("the launcher's UI is a production build: configure it with -DBRISVALE_UI_TEST_BUILD=ON");
    }
    await app.driver.executeScript(
      `localStorage.setItem("brisvale.i18n", JSON.stringify({ state: { locale: "en", hasChosen: true }, version: 0 }));
       localStorage.setItem("brisvale.launcher", JSON.stringify({ state: { installDir: arguments[0], cachePolicy: "off" }, version: 2 }));`,
      client,
    );
    if (signIn) {
      await app.driver.get("brisvale://localhost/login");
      await app.waitForPage();
      const remember = await app.invoke("auth_login", {
        cmsBase: site.origin,
        username: "aria",
        password: "correct horse battery",
        remember: true,
      });
      if (remember.kind !== "ok") throw new Error(`sign-in answered ${JSON.stringify(remember)}`);
      await app.driver.get("brisvale://localhost/home");
      await app.waitForPage();
      play = await waitFor("the Play button", () =>
        app.driver.executeScript(
          `const b = document.querySelector("[data-testid=play-button]");
           if (!b) return null;
           const r = b.getBoundingClientRect();
           return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
        ),
      );
    }
  } finally {
    await app.stop({ keepHome: true });
  }
  return { home: app.home, play };
}

// --- the run --------------------------------------------------------------------------------
const rows = [];
const row = (what, launcherValue, bareValue, target) => rows.push({ what, launcherValue, bareValue, target });
const pct = (x) => `${x.total.toFixed(1)} %`;
const parkPointer = () => xdotool("mousemove", "1599", "999");

try {
  console.log(`load average before: ${loadAverage()} (${os.cpus().length} cores)`);
  const signedOut = await prepare({ signIn: false });
  const signedIn = await prepare({ signIn: true });
  parkPointer();

  // The bare window on about:blank, shown and focused.
  const blank = await runBare(null);
  focus(await windowOf(blank.pid));
  await sleep(3000);
  const blankCpu = await cpuPercent(blank.pid);
  const blankMem = memoryMiB(blank.pid);
  await blank.stop();

  // The sign-in page as it opens: focused window, the caret in the user-name field.
  const a = await runLauncher(signedOut.home, game);
  focus(await windowOf(a.pid));
  await sleep(3000);
  const aCpu = await cpuPercent(a.pid);
  const aMem = memoryMiB(a.pid);
  await a.stop();
  row("sign-in page, focused, caret in the field", `${pct(aCpu)} [${aCpu.parts}]`, pct(blankCpu), "≤ 5 % (1 %)");

  // Home, signed in against the fixture site, window focused, nothing focused in the page.
  const b = await runLauncher(signedIn.home, game);
  const win = await windowOf(b.pid);
  focus(win);
  await sleep(5000);
  const bCpu = await cpuPercent(b.pid);
  const bMem = memoryMiB(b.pid);
  row("home page signed in, nothing focused", `${pct(bCpu)} [${bCpu.parts}]`, pct(blankCpu), "≤ 5 % (1 %)");

  // Another window has the focus.
  const other = await runBare(null);
  focus(await windowOf(other.pid));
  await sleep(2000);
  const cUnfocused = await cpuPercent(b.pid);
  row("window unfocused", `${pct(cUnfocused)} [${cUnfocused.parts}]`, "", "≤ 1 % (0 %)");

  // The window is hidden (unmapped, as when minimised).
  xdotool("windowunmap", "--sync", win);
  await sleep(2000);
  const cHidden = await cpuPercent(b.pid);
  row("window hidden (unmapped)", `${pct(cHidden)} [${cHidden.parts}]`, "", "≤ 1 % (0 %)");
  xdotool("windowmap", "--sync", win);
  await other.stop();

  // The game runs (Play pressed), the window shown and focused.
  focus(win);
  await sleep(1000);
  xdotool("mousemove", "--window", win, String(signedIn.play.x), String(signedIn.play.y), "click", "1");
  parkPointer();
  await waitFor("the game to start", () => existsSync(game.FAKE_WINE_LOG), 30000);
  await sleep(2000);
  const cGame = await cpuPercent(b.pid);
  row("game running, window focused", `${pct(cGame)} [${cGame.parts}]`, "", "≤ 1 % (0 %)");
  await b.stop();
  endGame();

  const mem = (m) =>
    `PSS ${m.pss.toFixed(0)} MiB (${(m.pss / blankMem.pss).toFixed(2)}×), RSS ${m.rss.toFixed(0)} MiB (${(m.rss / blankMem.rss).toFixed(2)}×)`;
  const bareMem = `PSS ${blankMem.pss.toFixed(0)} MiB, RSS ${blankMem.rss.toFixed(0)} MiB`;
  row("idle memory, all processes: sign-in page", mem(aMem), bareMem, "PSS ≤ 1.5× (1.25×)");
  row("idle memory, all processes: home page", mem(bMem), bareMem, "PSS ≤ 1.5× (1.25×)");

  // Start-up: process start to the page's load (the web view's load-finished), same page.
  const launcherStarts = [];
  const bareStarts = [];
  for (let i = 0; i < RUNS; i++) {
    const l = await runLauncher(signedOut.home, game);
    launcherStarts.push(l.startupMs);
    await l.stop();
    const w = await runBare(page);
    bareStarts.push(w.startupMs);
    await w.stop();
  }
  const median = (xs) => [...xs].sort((x, y) => x - y)[Math.floor(xs.length / 2)];
  const ls = median(launcherStarts);
  const bs = median(bareStarts);
  row(
    `start → page load, median of ${RUNS}`,
    `${ls.toFixed(0)} ms (${(ls / bs).toFixed(2)}×) [${launcherStarts.map((x) => x.toFixed(0)).join(" ")}]`,
    `${bs.toFixed(0)} ms [${bareStarts.map((x) => x.toFixed(0)).join(" ")}]`,
    "≤ 1.5× (1.2×)",
  );
} finally {
  console.log("");
  console.log(`| state | launcher | bare WebKitGTK window | target (moonshot) |`);
  console.log(`|---|---|---|---|`);
  for (const r of rows) console.log(`| ${r.what} | ${r.launcherValue} | ${r.bareValue} | ${r.target} |`);
  console.log("");
  console.log(
    `load average after: ${loadAverage()}; CPU is summed over the launcher and its WebKit processes, % of one core over ${WINDOW_S} s`,
  );
  endGame();
  site.stop();
  mirror.close();
  xvfb.kill("SIGTERM");
  rmSync(work, { recursive: true, force: true });
}
