// The web session through the real window: sign-in with a second factor against the fixture web
// site, the account request through the gateway, sign-out.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import { rejection, startFixtureSite, startLauncher } from "./harness.js";

let app;
let site;
let origin;
before(async () => {
  site = await startFixtureSite();
  origin = site.origin;
  // No session bus in the launcher's environment: sessions live in memory only.
  app = await startLauncher({ keyring: false });
});
after(async () => {
  await app?.stop();
  site?.stop();
});

test("a second-factor sign-in, the account, and sign-out through the window", async () => {
  assert.equal(await app.invoke("auth_has_token", {}), false);

  const first = await app.invoke("auth_login", {
    cmsBase: `${origin}/`,
    username: "bram",
    password: "s3cret-pass-äöü",
    remember: false,
  });
  assert.equal(first.kind, "needs2fa");
  assert.match(first.pending_token, /^pt-/);
  assert.equal(await app.invoke("auth_has_token", {}), true);

  const wrong = await rejection(
    app.invoke("auth_login_2fa", {
      cmsBase: origin,
      pendingToken: first.pending_token,
      code: "000000",
      username: "bram",
      remember: false,
    }),
  );
  assert.equal(wrong.text, "2FA code required or invalid");

  const done = await app.invoke("auth_login_2fa", {
    cmsBase: origin,
    pendingToken: first.pending_token,
    code: "246810",
    username: "bram",
    remember: false,
  });
  assert.deepEqual(done, { kind: "ok", username: "bram" });

  const me = await app.invoke("cms_fetch", { cmsBase: origin, method: "GET", path: "/launcher_api/me", body: null });
  assert.deepEqual(me, { displayName: "Bram Ironfist", has2fa: true, username: "bram" });
  assert.deepEqual(Object.keys(me), ["displayName", "has2fa", "username"]);

  assert.equal(await app.invoke("auth_logout", { cmsBase: origin }), null);
  assert.equal(await app.invoke("auth_has_token", {}), false);

  const after = await rejection(app.invoke("auth_me", { cmsBase: origin }));
  assert.equal(after.text, "invalid credentials");
});

test("a path that leaves the site is refused before anything is sent", async () => {
  const e = await rejection(app.invoke("cms_fetch", { cmsBase: origin, method: "GET", path: "@example.org/x" }));
  assert.equal(e.text, 'couldn\'t parse CMS response: request path must begin with "/" and stay on the web site');
});
