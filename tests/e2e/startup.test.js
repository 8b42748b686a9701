// Start-up failures end the process with status 101 and a text on the standard error stream,
// before any window opens.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { rmSync, writeFileSync } from "node:fs";
import path from "node:path";

import { freshHome, launcherBinary } from "./harness.js";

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
