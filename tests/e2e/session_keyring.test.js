// The remembered web session in the desktop keyring (the harness gives each launcher a private,
// unlocked one): it outlives a restart and sign-out removes it. Without any session bus a
// remembered sign-in fails at once instead of waiting on a keyring prompt.
import { test, after } from "node:test";
import assert from "node:assert/strict";

import { rejection, startFixtureSite, startLauncher } from "./harness.js";
import { openTestUi } from "./page.js";

let site;
const open = [];
after(async () => {
  for (const app of open) await app.stop();
  site?.stop();
});

async function launch(options) {
  const app = await startLauncher(options);
  open.push(app);
  return app;
}

const aria = (cmsBase, remember) => ({ cmsBase, username: "aria", password: "correct horse battery", remember });

test("a remembered session is read back after a restart, and sign-out removes it", async () => {
  site ??= await startFixtureSite();
  let app = await launch();
  // The page checks a stored session against its own web site and signs out when that fails. Its
  // addresses are read once per page load, so load the sign-in page with the fixture site's
  // address before signing in: a check still running from the first load (against the built-in
  // address) would otherwise see the new cookie and sign it out. The address is kept for the
  // restarts below.
  await openTestUi(app, { cmsBase: site.origin });
  assert.deepEqual(await app.invoke("auth_login", aria(site.origin, true)), { kind: "ok", username: "aria" });
  assert.equal(await app.invoke("auth_has_token", {}), true);
  const home = app.home;
  await app.stop({ keepHome: true });

  app = await launch({ home });
  assert.equal(await app.invoke("auth_has_token", {}), true);
  const me = await app.invoke("auth_me", { cmsBase: site.origin });
  assert.equal(me.username, "aria");
  assert.equal(await app.invoke("auth_logout", { cmsBase: site.origin }), null);
  assert.equal(await app.invoke("auth_has_token", {}), false);
  await app.stop({ keepHome: true });

  app = await launch({ home });
  assert.equal(await app.invoke("auth_has_token", {}), false);
  await app.stop();
});

test("without a session bus a remembered sign-in fails at once and a memory-only one works", async () => {
  site ??= await startFixtureSite();
  const app = await launch({ keyring: false });
  const refused = await rejection(app.invoke("auth_login", aria(site.origin, true)));
  assert.equal(
    refused.text,
    "credential store error: Couldn't access platform secure storage: no D-Bus session bus is running (DBUS_SESSION_BUS_ADDRESS is not set)",
  );
  assert.equal(await app.invoke("auth_has_token", {}), false);

  assert.deepEqual(await app.invoke("auth_login", aria(site.origin, false)), { kind: "ok", username: "aria" });
  assert.equal(await app.invoke("auth_has_token", {}), true);
  await app.stop();
});
