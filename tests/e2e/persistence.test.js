// The page's local storage lives in the website-data folder and survives a restart.
import { test } from "node:test";
import assert from "node:assert/strict";

import { startLauncher } from "./harness.js";

test("local storage survives a restart", async () => {
  const first = await startLauncher();
  const home = first.home;
  try {
    await first.driver.executeScript("localStorage.setItem('brisvale.e2e', 'kept')");
  } finally {
    await first.stop({ keepHome: true });
  }
  const second = await startLauncher({ home });
  try {
    assert.equal(await second.driver.executeScript("return localStorage.getItem('brisvale.e2e')"), "kept");
  } finally {
    await second.stop();
  }
});
