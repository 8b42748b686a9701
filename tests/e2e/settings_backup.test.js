// The settings page in the real window: the install folder from the (scripted) folder picker,
// a WTF backup to the path the save dialog answers, a restore from the path the open dialog
// answers, a cancelled save dialog that leaves no message; the session history and "Sign out
// everywhere", after which no session cookie is left behind.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import webdriver from "selenium-webdriver";

import * as harness from "./harness.js";
import { startLauncher, waitFor } from "./harness.js";
import { clickText, open, openTestUi, text as pageText } from "./page.js";
import { passLanguagePicker, startFixtureSite } from "./update_support.js";

const { By } = webdriver;

let app;
let site;
let work;

before(async () => {
  site = await startFixtureSite(harness);
  work = mkdtempSync(path.join(os.tmpdir(), "brisvale-settings-e2e-"));
  app = await startLauncher();
});

after(async () => {
  await app?.stop();
  site?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

const text = (css) => pageText(app, css);
const clickButton = (label) => clickText(app, label);

/** Opens the settings page signed in as aria (the UI must be a test build). */
async function openSettingsSignedIn() {
  await openTestUi(app, { cmsBase: site.origin });
  const picker = await app.driver.findElements(By.css("[data-testid=language-picker]"));
  if (picker.length > 0) await passLanguagePicker(app, waitFor);
  // Signed in as the UI signs in; the session stays in memory (no keyring on this display).
  await app.invoke("auth_login", {
    cmsBase: site.origin,
    username: "aria",
    password: "correct horse battery",
    remember: false,
  });
  await open(app, "/settings");
  await waitFor("the settings page", async () => (await text("[data-testid=account-name]")) === "Aria Windrunner");
}

test("pick the folder, back up WTF, restore it, cancel a backup", async () => {
  const installDir = path.join(work, "World of Warcraft");
  mkdirSync(path.join(installDir, "WTF", "Account", "ARIA"), { recursive: true });
  writeFileSync(path.join(installDir, "WTF", "Config.wtf"), 'SET locale "enGB"\n');
  writeFileSync(path.join(installDir, "WTF", "Account", "ARIA", "bindings-cache.wtf"), "bind SPACE JUMP\n");
  const zipPath = path.join(work, "backups", "wtf.zip");

  await openSettingsSignedIn();

  await app.call("__test.queueDialogAnswers", [installDir]);
  await clickButton("Pick folder");
  await waitFor(
    "the install folder",
    async () =>
      (await app.driver.findElement(By.css("[data-testid=install-folder]")).getAttribute("value")) === installDir,
  );

  await app.call("__test.queueDialogAnswers", [zipPath]);
  await clickButton("Back up WTF");
  const backupStatus = await waitFor("the backup status", () => text("[data-testid=settings-status]"));
  assert.match(
    backupStatus,
    new RegExp(`^Backup: 2 files, \\d+ B → ${zipPath.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`),
  );
  const names = execFileSync("unzip", ["-Z1", zipPath]).toString().trim().split("\n");
  assert.ok(names.includes("WTF/Config.wtf"), names.join(", "));
  assert.ok(names.includes("WTF/Account/ARIA/bindings-cache.wtf"), names.join(", "));
  await app.screenshot("settings-backup");

  writeFileSync(path.join(installDir, "WTF", "Config.wtf"), 'SET locale "deDE"\n');
  rmSync(path.join(installDir, "WTF", "Account"), { recursive: true });
  await app.call("__test.queueDialogAnswers", [zipPath]);
  await clickButton("Restore WTF");
  await waitFor(
    "the restore status",
    async () => (await text("[data-testid=settings-status]")) === "Restored 2 file(s) from backup.",
  );
  assert.equal(readFileSync(path.join(installDir, "WTF", "Config.wtf"), "utf8"), 'SET locale "enGB"\n');
  assert.equal(
    readFileSync(path.join(installDir, "WTF", "Account", "ARIA", "bindings-cache.wtf"), "utf8"),
    "bind SPACE JUMP\n",
  );

  // A cancelled save dialog clears both lines and writes nothing.
  rmSync(zipPath);
  await app.call("__test.queueDialogAnswers", [null]);
  await clickButton("Back up WTF");
  await waitFor("the cleared status", async () => (await text("[data-testid=settings-status]")) === null);
  assert.equal(await text("[data-testid=settings-error]"), null);
  assert.equal(existsSync(zipPath), false);
});

test("the session history lists this session; signing out everywhere leaves no cookie behind", async () => {
  await openSettingsSignedIn();
  const row = await waitFor("the session row", () => text("[data-testid=session-list] li"));
  assert.match(row, /127\.0\.0\.1/);
  const date = await text("[data-testid=session-date]");
  assert.notEqual(date, "—");
  assert.ok(!date.includes("Invalid"), date);
  assert.equal(await app.invoke("auth_has_token", {}), true);

  await clickButton("Sign out everywhere");
  await waitFor(
    "the sign-in page",
    async () => (await app.driver.executeScript("return location.pathname")) === "/login",
  );
  // The session gate's check removes the revoked cookie once its account request fails.
  await waitFor(
    "the revoked cookie gone from the launcher too",
    async () => (await app.invoke("auth_has_token", {})) === false,
  );
  const revoked = (await site.requests("/launcher_api/account/sessions/revoke-all")).length;
  assert.equal(revoked, 1);
});
