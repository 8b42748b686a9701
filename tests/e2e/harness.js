// Drives the real launcher window: a private X display (unless DISPLAY is set), a private D-Bus
// session bus with an unlocked keyring, WebKitWebDriver, and the launcher binary started by the
// driver with --automation, in a fresh HOME with its own XDG folders. One launcher per test file keeps the suite quick:
//
//   import { test, before, after } from "node:test";
//   import assert from "node:assert/strict";
//   import { startLauncher } from "./harness.js";
//
//   let app;
//   before(async () => { app = await startLauncher(); });
//   after(async () => { await app?.stop(); });
//
//   test("patcher_cancel answers null", async () => {
//     assert.equal(await app.invoke("patcher_cancel"), null);
//   });
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync, existsSync } from "node:fs";
import { createServer } from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

import webdriver from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http/index.js";

const { WebDriver, Capabilities } = webdriver;

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "../..");
// The test build's UI (scripts/test-all.sh builds it in build-test/) keeps its remote addresses on
// loopback; build/ holds the production UI.
export const launcherBinary =
  process.env.BRISVALE_LAUNCHER ??
  [path.join(repoRoot, "build-test", "brisvale-launcher"), path.join(repoRoot, "build", "brisvale-launcher")].find(
    (p) => existsSync(p),
  ) ??
  path.join(repoRoot, "build-test", "brisvale-launcher");
export const artifactsDir = process.env.BRISVALE_E2E_ARTIFACTS ?? path.join(repoRoot, "build", "e2e-artifacts");
const driverBinary = process.env.WEBKIT_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";

export const APP_ORIGIN = "brisvale://localhost";

/** A call that the page's Promise rejected: `text` is the plain error text the page received. */
export class BridgeError extends Error {
  constructor(text, type) {
    super(`bridge call rejected: ${text}`);
    this.text = text;
    this.type = type;
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on("error", reject);
  });
}

async function waitFor(what, probe, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    try {
      const v = await probe();
      if (v) return v;
    } catch (e) {
      last = e;
    }
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ""}`);
}

// A private X display for this test file, unless one is given: {display, stop}.
export async function startDisplay() {
  if (process.env.DISPLAY) return { display: process.env.DISPLAY, stop: () => {} };
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  const number = await new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", (d) => {
      text += d.toString();
      if (text.includes("\n")) resolve(text.trim());
    });
    xvfb.on("exit", (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  return { display: `:${number}`, stop: () => xvfb.kill("SIGTERM") };
}

// The throw-away password of the test keyring; the same one unlocks it again after a restart on
// the same HOME. (An empty one would make the keyring daemon ask for one.)
const KEYRING_PASSWORD = "brisvale-e2e-keyring";

function waitForExit(child, timeoutMs = 5000) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      resolve();
    }, timeoutMs);
    child.once("exit", () => {
      clearTimeout(timer);
      resolve();
    });
  });
}

/**
 * A private D-Bus session bus with its own gnome-keyring (Secret Service only), unlocked, keeping
 * its keyring under the test's HOME. Without it the launcher would find no session bus: GLib would
 * start one on the test display, and the Secret Service there would wait on an unlock prompt that
 * nobody answers. Resolves to {address, stop}; stop ends both daemons by their process ids.
 */
export async function startKeyring(env) {
  const bus = spawn("dbus-daemon", ["--session", "--nofork", "--nopidfile", "--print-address=1"], {
    env,
    stdio: ["ignore", "pipe", "ignore"],
  });
  let address;
  try {
    address = await new Promise((resolve, reject) => {
      let text = "";
      bus.stdout.on("data", (d) => {
        text += d.toString();
        if (text.includes("\n")) resolve(text.split("\n")[0].trim());
      });
      bus.once("error", reject);
      bus.once("exit", (code) => reject(new Error(`dbus-daemon ended with ${code}`)));
    });
  } catch (e) {
    bus.kill("SIGTERM");
    throw e;
  }
  const busEnv = { ...env, DBUS_SESSION_BUS_ADDRESS: address };
  const keyring = spawn("gnome-keyring-daemon", ["--foreground", "--unlock", "--components=secrets"], {
    env: busEnv,
    stdio: ["pipe", "ignore", "ignore"],
  });
  keyring.on("error", () => undefined);
  keyring.stdin.end(KEYRING_PASSWORD);
  const stop = async () => {
    keyring.kill("SIGTERM");
    await waitForExit(keyring);
    bus.kill("SIGTERM");
    await waitForExit(bus);
  };
  const gdbusCall = (...args) =>
    execFileSync("gdbus", ["call", "--session", ...args], {
      env: busEnv,
      stdio: ["ignore", "pipe", "ignore"],
    }).toString();
  try {
    await waitFor("the keyring on the private session bus", () =>
      gdbusCall(
        "--dest",
        "org.freedesktop.DBus",
        "--object-path",
        "/org/freedesktop/DBus",
        "--method",
        "org.freedesktop.DBus.NameHasOwner",
        "org.freedesktop.secrets",
      ).includes("true"),
    );
    // The daemon takes its bus name before it has created or unlocked the login keyring; a
    // lookup in between would find nothing.
    await waitFor("the unlocked login keyring", () =>
      gdbusCall(
        "--dest",
        "org.freedesktop.secrets",
        "--object-path",
        "/org/freedesktop/secrets/collection/login",
        "--method",
        "org.freedesktop.DBus.Properties.Get",
        "org.freedesktop.Secret.Collection",
        "Locked",
      ).includes("false"),
    );
  } catch (e) {
    await stop();
    throw e;
  }
  return { address, stop };
}

/** A fresh HOME with its XDG folders, and the environment the launcher gets. */
export function freshHome(existing) {
  const home = existing ?? mkdtempSync(path.join(os.tmpdir(), "brisvale-e2e-"));
  const env = {
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, ".config"),
    XDG_DATA_HOME: path.join(home, ".local", "share"),
    XDG_CACHE_HOME: path.join(home, ".cache"),
    XDG_RUNTIME_DIR: path.join(home, "runtime"),
  };
  for (const dir of Object.values(env)) mkdirSync(dir, { recursive: true, mode: 0o700 });
  return { home, env };
}

/**
 * Starts the launcher under WebKitWebDriver and waits for its page. Options:
 *  - home: reuse a HOME from an earlier start (to check what survives a restart);
 *  - env: more environment for the launcher;
 *  - keyring: false to start the launcher without any D-Bus session bus (by default it gets a
 *    private bus with an unlocked keyring, see startKeyring);
 *  - waitForPage: false to return before the page has loaded.
 */
export async function startLauncher(options = {}) {
  if (!existsSync(launcherBinary)) throw new Error(`no launcher binary at ${launcherBinary} (set BRISVALE_LAUNCHER)`);
  const { home, env: homeEnv } = freshHome(options.home);
  const display = await startDisplay();
  const port = await freePort();
  const env = {
    PATH: process.env.PATH,
    LANG: process.env.LANG ?? "C.UTF-8",
    DISPLAY: display.display,
    // The UI checks for updates a few seconds after start: keep that on loopback too (nothing
    // listens on the discard port, so the check fails at once).
    BRISVALE_TEST_UPDATE_FEED: "http://127.0.0.1:9/launcher-updates/latest.json",
    ...homeEnv,
    ...(options.env ?? {}),
  };
  // WebKitWebDriver hands its environment on to the launcher it starts.
  let keyring = null;
  if (options.keyring !== false) {
    try {
      keyring = await startKeyring(env);
    } catch (e) {
      display.stop();
      throw e;
    }
    env.DBUS_SESSION_BUS_ADDRESS = keyring.address;
  }
  const driverLog = [];
  const driverProcess = spawn(driverBinary, [`--port=${port}`, "--host=127.0.0.1"], {
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  driverProcess.stdout.on("data", (d) => driverLog.push(d.toString()));
  driverProcess.stderr.on("data", (d) => driverLog.push(d.toString()));

  const url = `http://127.0.0.1:${port}`;
  await waitFor("WebKitWebDriver", async () => {
    const res = await fetch(`${url}/status`);
    return res.ok && (await res.json()).value?.ready;
  });

  const caps = new Capabilities();
  caps.set("webkitgtk:browserOptions", { binary: launcherBinary, args: ["--automation"] });
  let driver;
  try {
    driver = await WebDriver.createSession(new Executor(new HttpClient(url)), caps);
  } catch (e) {
    driverProcess.kill("SIGTERM");
    await keyring?.stop();
    display.stop();
    throw new Error(`could not start the launcher: ${e.message}\n${driverLog.join("")}`);
  }
  await driver.manage().setTimeouts({ script: 20000, pageLoad: 20000 });
  const app = new LauncherSession({ driver, driverProcess, display, keyring, home, env, driverLog });
  if (options.waitForPage !== false) {
    await app.waitForPage();
    await app.waitForFirstRoute();
  }
  return app;
}

export class LauncherSession {
  constructor({ driver, driverProcess, display, keyring, home, env, driverLog }) {
    this.driver = driver;
    this.driverProcess = driverProcess;
    this.display = display;
    this.keyring = keyring;
    this.home = home;
    this.env = env;
    this.driverLog = driverLog;
  }

  /** Waits until the page has loaded and the page-side interface is there. */
  async waitForPage() {
    await waitFor("the launcher's page", () =>
      this.driver.executeScript("return document.readyState === 'complete' && !!window.brisvale"),
    );
  }

  /**
   * Waits until the page has drawn its first route and no session check is still running. The
   * first route is a signed-in one whose check asks the native side for the session: a test that
   * signs in natively before that check has finished could have its new session judged (and
   * signed out) by a check against the page's own web site.
   */
  async waitForFirstRoute() {
    await waitFor("the page's first route", () =>
      this.driver.executeScript(
        "const root = document.getElementById('root');" +
          "return !!root && root.childElementCount > 0 && !document.querySelector('[data-session-check=\"pending\"]')",
      ),
    );
  }

  /** Calls a command the way the UI does; resolves with its result, throws BridgeError with its text. */
  async invoke(command, args) {
    return this.#settle(await this.invokeResult(command, args));
  }

  /** Like invoke, but resolves with {ok, value} or {ok: false, error, type} instead of throwing. */
  async invokeResult(command, args) {
    return this.driver.executeAsyncScript(
      `const [command, args, done] = arguments;
       window.brisvale.invoke(command, args ?? undefined).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (error) => done({ ok: false, error, type: typeof error }));`,
      command,
      args ?? null,
    );
  }

  /**
   * Runs an expression on the page-side interface, e.g. call("opener.openUrl", "https://x"),
   * call("app.getVersion"), call("__test.openedUrls").
   */
  async call(member, ...args) {
    return this.#settle(
      await this.driver.executeAsyncScript(
        `const [member, args, done] = arguments;
         const parts = member.split(".");
         let owner = window.brisvale;
         for (const p of parts.slice(0, -1)) owner = owner[p];
         Promise.resolve()
           .then(() => owner[parts[parts.length - 1]](...args))
           .then((value) => done({ ok: true, value: value === undefined ? null : value }),
                 (error) => done({ ok: false, error: typeof error === "string" ? error : String(error), type: typeof error }));`,
        member,
        args,
      ),
    );
  }

  /** Starts recording an event in the page; events(name) gives what arrived so far. */
  async collectEvents(name) {
    await this.driver.executeAsyncScript(
      `const [name, done] = arguments;
       window.__e2eEvents = window.__e2eEvents || {};
       window.__e2eEvents[name] = [];
       window.brisvale.listen(name, (e) => window.__e2eEvents[name].push(e)).then(() => done(null));`,
      name,
    );
  }

  async events(name) {
    return this.driver.executeScript("return (window.__e2eEvents || {})[arguments[0]] || [];", name);
  }

  /** Saves a PNG of the page under build/e2e-artifacts/<name>.png and returns its path. */
  async screenshot(name) {
    mkdirSync(artifactsDir, { recursive: true });
    const file = path.join(artifactsDir, `${name}.png`);
    writeFileSync(file, Buffer.from(await this.driver.takeScreenshot(), "base64"));
    return file;
  }

  /** The X window of the launcher: its title and size as the window manager sees them. */
  windowInfo() {
    const tree = execFileSync("xwininfo", ["-root", "-tree"], {
      env: { ...process.env, DISPLAY: this.display.display },
    })
      .toString()
      .split("\n");
    const line = tree.find((l) => l.includes('"Brisvale-WoW"'));
    if (!line) return null;
    const m = line.match(/"([^"]*)".*?(\d+)x(\d+)[+-]/);
    return m ? { title: m[1], width: Number(m[2]), height: Number(m[3]) } : null;
  }

  /** Ends the session (the window closes, the launcher ends), the driver, the keyring and the display. */
  async stop({ keepHome = false } = {}) {
    // A second call (a test's own stop, then its clean-up) only removes the HOME if asked.
    if (!this.stopped) {
      this.stopped = true;
      try {
        await this.driver.quit();
      } catch {
        // the launcher may already be gone
      }
      this.driverProcess.kill("SIGTERM");
      await waitForExit(this.driverProcess);
      await this.keyring?.stop();
      this.display.stop();
    }
    // WebKit's helper processes can still be writing their caches under HOME for a moment after
    // the launcher has gone (ENOTEMPTY while a folder is emptied): retry rather than fail the clean-up.
    if (!keepHome) rmSync(this.home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }

  #settle(result) {
    if (result.ok) return result.value;
    throw new BridgeError(result.error, result.type);
  }
}

/** The first line a helper process writes to its stdout (its port); rejects if it ends first. */
export function firstLine(child, what) {
  return new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once("line", resolve);
    child.once("exit", (code) => reject(new Error(`${what} ended with ${code}`)));
  });
}

/**
 * The fixture web site serving its own data as `edit` changes it (`edit` gets a fresh copy of
 * tests/fixture-site/data.json and returns what to serve): resolves to {origin, stop}; stop also
 * removes the written copy.
 */
export async function startFixtureSiteWith(edit) {
  const dir = mkdtempSync(path.join(os.tmpdir(), "brisvale-e2e-site-"));
  try {
    const data = JSON.parse(readFileSync(path.join(repoRoot, "tests/fixture-site/data.json"), "utf8"));
    const dataFile = path.join(dir, "data.json");
    writeFileSync(dataFile, JSON.stringify(edit(data)));
    const site = await startFixtureSite({ data: dataFile });
    return {
      ...site,
      stop: () => {
        site.stop();
        rmSync(dir, { recursive: true, force: true });
      },
    };
  } catch (e) {
    rmSync(dir, { recursive: true, force: true });
    throw e;
  }
}

/**
 * The fixture web site (tests/fixture-site) on a free loopback port, serving its own data or the
 * data file given as `data`: resolves to {origin, stop}.
 */
export async function startFixtureSite({ data } = {}) {
  const args = [
    path.join(repoRoot, "tests/fixture-site/server.mjs"),
    "--port",
    "0",
    ...(data ? ["--data", data] : []),
    "--exit-on-stdin-close",
  ];
  const child = spawn(process.execPath, args, { stdio: ["pipe", "pipe", "inherit"] });
  const line = await firstLine(child, "fixture site");
  const origin = `http://127.0.0.1:${JSON.parse(line).port}`;
  return { origin, stop: () => child.stdin.end() };
}

/**
 * A web site on 127.0.0.1 that records every request: `pages` maps a path to an HTML body or to
 * {type, body}.
 * Resolves to {origin, requests, close}.
 */
export async function startLoopbackSite(pages = {}) {
  const requests = [];
  const server = createServer((req, res) => {
    requests.push(req.url);
    const page = pages[req.url] ?? "<!doctype html><title>outside</title><p>outside page</p>";
    const { type, body } = typeof page === "string" ? { type: "text/html", body: page } : page;
    res.writeHead(200, { "content-type": type });
    res.end(body);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, requests, close: () => new Promise((r) => server.close(r)) };
}

/** The BridgeError a call ends in; any other failure is thrown on, and a success fails the test. */
export async function rejection(promise) {
  try {
    await promise;
  } catch (e) {
    if (e instanceof BridgeError) return e;
    throw e;
  }
  assert.fail("the call was expected to fail");
}

/** The plain error text a call ends in (see rejection). */
export async function rejectionText(promise) {
  return (await rejection(promise)).text;
}

export { sleep, waitFor };
