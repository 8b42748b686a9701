// Start-up failures end the process with status 101 and a text on the standard error stream,
// before any window opens; a launcher that starts raises its limit of open files.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { readFileSync, readlinkSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";

import { freshHome, launcherBinary, sleep, startDisplay } from "./harness.js";

function runLauncher(env) {
  return spawnSync(launcherBinary, [], { env: { PATH: process.env.PATH, ...env }, timeout: 20000 });
}

test("without a display the launcher ends with status 101 saying why", () => {
  const { home, env } = freshHome();
  try {
    const result = runLauncher(env);
    assert.equal(result.status, 101);
    assert.match(result.stderr.toString(), /error while running the application: cannot open the display/);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});

test("a log folder that cannot be made ends the launcher with status 101", () => {
  const { home, env } = freshHome();
  try {
    // A file where the Brisvale folder must be: even root cannot create the log folder.
    writeFileSync(path.join(env.XDG_CONFIG_HOME, "Brisvale"), "not a folder");
    const result = runLauncher(env);
    assert.equal(result.status, 101);
    assert.match(result.stderr.toString(), /rolling file appender failed to initialise/);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});

// The soft and hard limits of open files of process `pid`, or null while it cannot be read.
// With `program`, only once the process runs that program.
function openFileLimits(pid, program) {
  try {
    if (program && readlinkSync(`/proc/${pid}/exe`) !== program) return null;
    const line = readFileSync(`/proc/${pid}/limits`, "utf8").match(/^Max open files\s+(\d+)\s+(\d+)/m);
    return line ? { soft: Number(line[1]), hard: Number(line[2]) } : null;
  } catch {
    return null;
  }
}

// A desktop session often gives its programs a soft limit of 1,024 open files; a backup's walk
// holds one per level of WTF, so the launcher takes all that the hard limit allows.
test("the launcher raises its soft limit of open files to the hard limit", async (t) => {
  const hard = openFileLimits(process.pid).hard;
  if (hard <= 256) {
    t.skip(`the hard limit (${hard}) leaves nothing to raise`);
    return;
  }
  const { home, env } = freshHome();
  const display = await startDisplay();
  // prlimit lowers the soft limit, then becomes the launcher (same process).
  const launcher = spawn("prlimit", ["--nofile=256:", "--", launcherBinary], {
    env: {
      PATH: process.env.PATH,
      ...env,
      DISPLAY: display.display,
      // No session bus: nothing is started on the test display to provide one.
      DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/brisvale-test-bus",
      BRISVALE_TEST_UPDATE_FEED: "http://127.0.0.1:9/launcher-updates/latest.json",
    },
    stdio: "ignore",
  });
  try {
    let seen = null;
    for (let waited = 0; waited < 15000; waited += 100) {
      seen = openFileLimits(launcher.pid, realpathSync(launcherBinary));
      if (launcher.exitCode !== null || (seen && seen.soft === hard)) break;
      await sleep(100);
    }
    assert.equal(launcher.exitCode, null, "the launcher is still running");
    assert.deepEqual(seen, { soft: hard, hard });
  } finally {
    launcher.kill("SIGKILL");
    display.stop();
    rmSync(home, { recursive: true, force: true });
  }
});
