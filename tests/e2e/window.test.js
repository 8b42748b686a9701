// The window, the embedded page and its routes.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import { APP_ORIGIN, startLauncher, waitFor } from "./harness.js";

let app;
before(async () => {
  app = await startLauncher();
});
after(async () => {
  if (app) await app.screenshot("window-final");
  await app?.stop();
});

const loadedAddress = () => app.driver.executeScript("return performance.getEntriesByType('navigation')[0].name");

test("the window is titled Brisvale-WoW and opens at 1280 x 800", async () => {
  const rect = await app.driver.manage().window().getRect();
  assert.equal(rect.width, 1280);
  assert.equal(rect.height, 800);
  const info = await waitFor("the launcher's X window", () => app.windowInfo());
  assert.equal(info.title, "Brisvale-WoW");
});

test("the window cannot be made smaller than 900 x 600", async () => {
  await app.driver.manage().window().setRect({ width: 500, height: 400 });
  const rect = await app.driver.manage().window().getRect();
  assert.ok(rect.width >= 900, `width ${rect.width}`);
  assert.ok(rect.height >= 600, `height ${rect.height}`);
  await app.driver.manage().window().setRect({ width: 1280, height: 800 });
});

test("the page cannot resize, move or full-screen the window", async () => {
  const fullscreen = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    window.resizeTo(500, 400);
    window.moveTo(300, 300);
    document.documentElement.requestFullscreen().then(() => done("entered"), () => done("refused"));
    setTimeout(() => done(document.fullscreenElement ? "entered" : "refused"), 1000);`);
  assert.equal(fullscreen, "refused");
  const rect = await app.driver.manage().window().getRect();
  assert.equal(rect.width, 1280);
  assert.equal(rect.height, 800);
  assert.equal(await app.driver.executeScript("return typeof window.brisvale.window"), "undefined");
});

test("the page comes from the app's own origin", async () => {
  // The UI's router may move on to another route (the sign-in page): the document's own address
  // is what the window loaded.
  assert.equal(await loadedAddress(), `${APP_ORIGIN}/index.html`);
  assert.ok((await app.driver.getCurrentUrl()).startsWith(`${APP_ORIGIN}/`));
  assert.equal(await app.driver.getTitle(), "Brisvale Launcher");
  assert.equal(await app.driver.executeScript("return !!document.getElementById('root')"), true);
  assert.equal(await app.driver.executeScript("return window.isSecureContext"), true);
});

for (const route of ["/home", "/armory/Someone", "/leaderboards/mythicplus", "/"]) {
  test(`the route ${route} answers with the page`, async () => {
    await app.driver.get(`${APP_ORIGIN}${route}`);
    await app.waitForPage();
    assert.equal(await app.driver.getTitle(), "Brisvale Launcher");
    assert.equal(await loadedAddress(), `${APP_ORIGIN}${route}`);
  });
}

test("the pictures and the page are served with fitting types and the policy", async () => {
  const served = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    const get = async (p) => {
      const res = await fetch(p);
      const bytes = new Uint8Array(await res.arrayBuffer());
      return { status: res.status, type: res.headers.get("content-type"), csp: res.headers.get("content-security-policy"),
               size: bytes.length, head: Array.from(bytes.slice(0, 4)) };
    };
    const size = (p) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve([img.naturalWidth, img.naturalHeight]);
      img.onerror = () => resolve(null);
      img.src = p;
    });
    Promise.all([get("/logo.png"), get("/backgr.jpg"), get("/armory/Someone"), size("/logo.png"), size("/backgr.jpg")])
      .then(done, (e) => done(String(e)));`);
  const [logo, backdrop, page, logoSize, backdropSize] = served;
  assert.equal(logo.status, 200);
  assert.match(logo.type, /^image\/png/);
  assert.deepEqual(logo.head, [0x89, 0x50, 0x4e, 0x47]);
  assert.deepEqual(logoSize, [1024, 1024]);
  assert.match(backdrop.type, /^image\/jpeg/);
  assert.deepEqual(backdropSize, [1600, 800]);
  assert.match(page.type, /^text\/html/);
  assert.match(page.csp ?? "", /script-src 'self'/);
});

test("the UI runs without breaking the page's policy", async () => {
  assert.deepEqual(await app.call("__test.policyViolations"), []);
});

test("an asset whose name holds a space is found through its encoded path", async () => {
  const served = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    const img = new Image();
    img.onload = () => fetch(img.src).then((res) => done({ w: img.naturalWidth, h: img.naturalHeight, type: res.headers.get("content-type") }));
    img.onerror = () => done(null);
    img.src = "/icons/class/death%20knight.png";`);
  assert.deepEqual(served, { w: 90, h: 90, type: "image/png" });
  const svg = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    fetch("/classes/mage.svg").then((res) => done(res.headers.get("content-type")), () => done(null));`);
  assert.equal(svg, "image/svg+xml");
});

test("the page's policy stops inline script", async () => {
  const ran = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    const s = document.createElement("script");
    s.textContent = "window.__inlineRan = true";
    document.head.appendChild(s);
    setTimeout(() => done(window.__inlineRan === true), 200);`);
  assert.equal(ran, false);
});
