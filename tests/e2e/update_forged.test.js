// A wrongly signed update is refused: the feed offers 0.1.18 signed with a key that is not the
// configured one; "Install & restart" ends in "Update failed." and the launcher's file is
// untouched. The launcher runs from a copy, so the build output is never at stake.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { appendFileSync, copyFileSync } from "node:fs";
import path from "node:path";

import {
  entriesOf,
  launcherCopy,
  modeOf,
  passLanguagePicker,
  processesOf,
  sha256,
  startFixtureSite,
  testSigner,
} from "./update_support.js";

const copy = launcherCopy();
process.env.BRISVALE_LAUNCHER = copy.file;
const { startLauncher, waitFor } = await import("./harness.js");

let app;
let site;
let trusted;
let forger;
let packagePath;

before(async () => {
  site = await startFixtureSite();
  trusted = testSigner();
  forger = testSigner();
  packagePath = path.join(copy.dir, "..", `${path.basename(copy.dir)}-package`);
  copyFileSync(copy.file, packagePath);
  appendFileSync(packagePath, "\nforged build\n");
  await site.offerUpdate({ version: "0.1.18", packagePath, signatureText: forger.sign(packagePath) });
  app = await startLauncher({
    env: { BRISVALE_TEST_UPDATE_FEED: site.feedUrl, BRISVALE_TEST_UPDATE_PUBKEY: trusted.publicKeyBase64 },
  });
  await passLanguagePicker(app, waitFor);
});

after(async () => {
  await app?.stop();
  site?.stop();
  trusted?.remove();
  forger?.remove();
  copy.remove();
});

test("a package signed with another key shows the failure and changes nothing", async () => {
  const original = sha256(copy.file);
  const install = await waitFor(
    "the update notice",
    async () => (await app.driver.findElements({ xpath: "//button[normalize-space()='Install & restart']" }))[0],
    20000,
  );
  await install.click();
  const failure = await waitFor(
    "the failure",
    async () => {
      const found = await app.driver.findElements({ css: "[data-testid='update-error']" });
      return found[0] ? found[0].getText() : null;
    },
    30000,
  );
  await app.screenshot("update-forged");
  assert.match(failure, /^Update failed\.\s+update was signed with another key \(key id [0-9A-F]{16}\)$/);
  assert.equal(sha256(copy.file), original);
  assert.equal(modeOf(copy.file), 0o755);
  assert.deepEqual(entriesOf(copy.dir), ["brisvale-launcher"]);
  assert.ok(processesOf(copy.file).some((p) => p.exe === copy.file), "the launcher still runs, unchanged");
  assert.equal((await app.driver.findElements({ css: "[data-testid='update-toast'] button" })).length, 0);
});
