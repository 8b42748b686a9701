// A remembered sign-in ("Stay signed in", in the launcher's private keyring) and a web site that
// cannot be reached at the next start: its port closed, then answering every request with a server
// error. The stored session stays, the player is told the site cannot be reached, and once it
// answers again the player gets in without typing: by trying again, and at the next start.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { createServer, request } from "node:http";

import { startFixtureSite, startLauncher, waitFor } from "./harness.js";
import { clickText, exists, fillSignIn, openTestUi, pageFailure, submitSignIn, text } from "./page.js";

const cleanups = [];
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

/**
 * The web site behind a front on a port of its own, which the test switches: "up" passes every
 * request on, "500" answers each with a server error page, "down" closes the port (connections
 * are refused). The origin, and the site's sessions behind it, stay the same throughout.
 */
async function startSiteFront(target) {
  let mode = "up";
  const answered = { 500: 0 };
  const server = createServer((req, res) => {
    if (mode === "500") {
      answered[500]++;
      res.writeHead(500, { "content-type": "text/html" });
      res.end("<!doctype html><title>500</title><h1>Internal Server Error</h1>");
      return;
    }
    const upstream = request(`${target}${req.url}`, { method: req.method, headers: req.headers }, (reply) => {
      res.writeHead(reply.statusCode, reply.headers);
      reply.pipe(res);
    });
    upstream.on("error", () => res.destroy());
    req.pipe(upstream);
  });
  const listen = (port) => new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  await listen(0);
  const { port } = server.address();
  const close = () =>
    new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    });
  return {
    origin: `http://127.0.0.1:${port}`,
    answered,
    async set(next) {
      if (next === "down" && server.listening) await close();
      if (next !== "down" && !server.listening) await listen(port);
      mode = next;
    },
    stop: () => (server.listening ? close() : undefined),
  };
}

const unreachableNotice = "[data-session-check=unreachable]";

test("a remembered session survives starts without the web site, and gets the player in once it answers", async () => {
  const site = await startFixtureSite();
  cleanups.push(() => site.stop());
  const front = await startSiteFront(site.origin);
  cleanups.push(() => front.stop());
  let app = await startLauncher();
  cleanups.push(() => app.stop());
  try {
    await openTestUi(app, { cmsBase: front.origin });
    if (await exists(app, "[data-testid=language-picker]")) await clickText(app, "Continue");
    const remember = await fillSignIn(app, "aria", "correct horse battery");
    assert.equal(await remember.isSelected(), true, "Stay signed in is ticked");
    await submitSignIn(app);
    await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
  } catch (e) {
    throw await pageFailure(app, "site-unreachable-sign-in", e);
  }
  const home = app.home;
  await app.stop({ keepHome: true });

  // The port is closed at start: the notice, not the sign-in page, and the session stays.
  await front.set("down");
  app = await startLauncher({ home });
  try {
    await waitFor("the notice that the site cannot be reached", () => exists(app, unreachableNotice));
    assert.match(await text(app, unreachableNotice), /The web site cannot be reached/);
    assert.equal(await app.invoke("auth_has_token", {}), true);

    // Trying again while the site answers with a server error: the notice again, the session kept.
    await front.set("500");
    await clickText(app, "Try again");
    await waitFor("the account request to reach the failing site", () => front.answered[500] > 0);
    await waitFor("the notice again", () => exists(app, unreachableNotice));
    assert.equal(await app.invoke("auth_has_token", {}), true);
    assert.equal(await exists(app, "[data-testid=login-page]"), false);

    // The site answers again: trying again gets the player in, nothing typed.
    await front.set("up");
    await clickText(app, "Try again");
    await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
    assert.equal(await text(app, "[data-testid=account-name]"), "Aria Windrunner");
  } catch (e) {
    throw await pageFailure(app, "site-unreachable-retry", e);
  }
  await app.stop({ keepHome: true });

  // And the next start goes straight in.
  app = await startLauncher({ home });
  try {
    await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
    assert.equal(await text(app, "[data-testid=account-name]"), "Aria Windrunner");
  } catch (e) {
    throw await pageFailure(app, "site-unreachable-next-start", e);
  }
});
