// Updates that must be refused: the feed offers 0.1.18, but the package is signed with a key that
// is not the configured one, or with the configured key for another version (an old build offered
// as a new one to roll the launcher back). "Install & restart" ends in "Update failed." and the
// launcher's file is untouched. The launcher runs from a copy, so the build output is never at
// stake; each case starts a launcher of its own.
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

let site;
let trusted;
let forger;
let packagePath;

before(async () => {
  site = await startFixtureSite(harness);
  trusted = testSigner();
  forger = testSigner();
  packagePath = packageBuild(copy, "\nrefused build\n");
});

after(async () => {
  site?.stop();
  trusted?.remove();
  forger?.remove();
  copy.remove();
});

const cases = [
  {
    name: "a package signed with another key",
    screenshot: "update-forged",
    signature: () => forger.sign(packagePath, "0.1.18"),
    failure: /^Update failed\.\s+update was signed with another key \(key id [0-9A-F]{16}\)$/,
  },
  {
    name: "a package signed for another version",
    screenshot: "update-other-version",
    signature: () => trusted.sign(packagePath, "0.1.16"),
    failure:
      /^Update failed\.\s+update is signed for another version: trusted comment "brisvale-launcher 0\.1\.16 linux-x86_64", expected "brisvale-launcher 0\.1\.18 linux-x86_64"$/,
  },
];

for (const c of cases) {
  test(`${c.name} shows the failure and changes nothing`, async () => {
    await site.offerUpdate({ version: "0.1.18", packagePath, signatureText: c.signature() });
    const app = await startUpdatingLauncher(harness, site, trusted.publicKeyBase64);
    try {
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
      await app.screenshot(c.screenshot);
      assert.match(failure, c.failure);
      assert.equal(sha256(copy.file), original);
      assert.equal(modeOf(copy.file), 0o755);
      assert.deepEqual(entriesOf(copy.dir), ["brisvale-launcher"]);
      assert.ok(
        processesOf(copy.file).some((p) => p.exe === copy.file),
        "the launcher still runs, unchanged",
      );
      assert.equal((await app.driver.findElements({ css: "[data-testid='update-toast'] button" })).length, 0);
    } finally {
      await app.stop();
    }
  });
}
