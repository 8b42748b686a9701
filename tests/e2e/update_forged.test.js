// A wrongly signed update is refused: the feed offers 0.1.18 signed with a key that is not the
// configured one; "Install & restart" ends in "Update failed." and the launcher's file is
// untouched. The launcher runs from a copy, so the build output is never at stake.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import {
  entriesOf,
  harnessOnCopy,
  modeOf,
  packageBuild,
  processesOf,
  sha256,
  startFixtureSite,
  startUpdatingLauncher,
  testSigner,
  updateNotice,
} from "./update_support.js";

const { copy, harness } = await harnessOnCopy();
const { waitFor } = harness;

let app;
let site;
let trusted;
let forger;

before(async () => {
  site = await startFixtureSite(harness);
  trusted = testSigner();
  forger = testSigner();
  const packagePath = packageBuild(copy, "\nforged build\n");
  await site.offerUpdate({ version: "0.1.18", packagePath, signatureText: forger.sign(packagePath) });
  app = await startUpdatingLauncher(harness, site, trusted.publicKeyBase64);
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
  const install = await updateNotice(app, waitFor);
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
