// A signed update end to end: the fixture feed offers 0.1.18 signed with the test key, the
// notice appears, "Install & restart" replaces the launcher's file and the launcher comes back
// as the new program. The launcher runs from a copy, so the build output is never replaced.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import {
  entriesOf,
  childrenOf,
  defunctChildrenOf,
  harnessOnCopy,
  launcherWindowIds,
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
let signer;
let packagePath;

before(async () => {
  site = await startFixtureSite(harness);
  signer = testSigner();
  // The new build: the same program with a marker at its end, so it runs and can be told apart.
  packagePath = packageBuild(copy, "\nbrisvale e2e update 0.1.18\n");
  await site.offerUpdate({
    version: "0.1.18",
    notes: "End-to-end test build.",
    packagePath,
    signatureText: signer.sign(packagePath, "0.1.18"),
  });
  app = await startUpdatingLauncher(harness, site, signer.publicKeyBase64);
});

after(async () => {
  // The relaunched program is no longer the driver's; end it by its id.
  for (const { pid } of processesOf(copy.file)) {
    try {
      process.kill(pid, "SIGTERM");
    } catch {
      // already gone
    }
  }
  await app?.stop();
  site?.stop();
  signer?.remove();
  copy.remove();
});

test("the notice offers 0.1.18, installs it over the running launcher and the launcher comes back", async () => {
  const before = sha256(copy.file);
  assert.notEqual(before, sha256(packagePath));

  const install = await updateNotice(app, waitFor);
  const offer = await app.driver.findElement({ css: "[data-testid='update-offer']" }).getText();
  assert.equal(offer, "Brisvale-WoW v0.1.18 is ready to install.");
  const [pidBefore] = processesOf(copy.file);
  assert.ok(pidBefore, "the launcher runs from the copy");
  const childrenBefore = childrenOf(pidBefore.pid);
  assert.ok(childrenBefore.length > 0, "the launcher runs its web processes");
  assert.equal(launcherWindowIds(app).length, 1);
  await app.screenshot("update-offered");

  await install.click();

  await waitFor("the package in place", () => sha256(copy.file) === sha256(packagePath), 30000);
  assert.equal(modeOf(copy.file), 0o755);
  assert.deepEqual(entriesOf(copy.dir), ["brisvale-launcher"], "no temporary file is left beside it");

  // The restart starts the new file: the same process id runs the program at the copy's path,
  // no longer the old, replaced file, with web processes and a window of its own.
  const back = await waitFor(
    "the relaunched launcher",
    () => {
      const found = processesOf(copy.file).find((p) => p.exe === copy.file);
      const freshChildren = found ? childrenOf(found.pid).filter((c) => !childrenBefore.includes(c)) : [];
      return found && freshChildren.length > 0 && launcherWindowIds(app).length === 1 ? found : null;
    },
    20000,
  );
  assert.equal(back.pid, pidBefore.pid);
  // The old program's web processes end with its exec, and the new program reaps them.
  await waitFor(
    "no child of the relaunched launcher left unreaped",
    () => defunctChildrenOf(back.pid).length === 0,
    20000,
  );
  const requests = await site.requests("/launcher-updates/");
  assert.ok(
    requests.some((r) => r.path.startsWith("/launcher-updates/packages/0.1.18/")),
    "the package was downloaded from the feed's address",
  );
});
