// Pages of other origins never reach the native side, and the window never leaves its own origin.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";

import { APP_ORIGIN, sleep, startLauncher, startLoopbackSite, waitFor } from "./harness.js";

let app;
let site;
before(async () => {
  site = await startLoopbackSite({
    "/probe": `<!doctype html><title>probe</title><script>
      window.webkit.messageHandlers.brisvale
        .postMessage(JSON.stringify({ t: "", kind: "invoke", name: "patcher_cancel", args: {} }))
        .then((r) => { document.title = "answered " + r; }, (e) => { document.title = "failed"; });
    </script>`,
  });
  app = await startLauncher();
});
after(async () => {
  await app?.stop();
  await site?.close();
});

test("a top-level navigation to another origin is refused", async () => {
  await app.driver.manage().setTimeouts({ pageLoad: 3000 });
  try {
    await app.driver.get(`${site.origin}/probe`);
  } catch {
    // the driver may report the refused load as a time-out
  }
  await app.driver.manage().setTimeouts({ pageLoad: 20000 });
  assert.ok((await app.driver.getCurrentUrl()).startsWith(APP_ORIGIN));
  assert.deepEqual(site.requests, []);
});

test("a frame of another origin is never loaded", async () => {
  await app.driver.executeScript(
    `
    const f = document.createElement("iframe");
    f.id = "outside";
    f.src = arguments[0];
    document.body.appendChild(f);`,
    `${site.origin}/probe`,
  );
  // An absence has no moment to wait for: a loaded frame would have asked the site within this.
  await sleep(1000);
  assert.deepEqual(site.requests, []);
});

// The launcher answers every call as the text of the reply's error message (the page-side
// interface reads the envelope from it), so a raw post reads its answer there too.
test("a call without the interface's mark is refused, not answered", async () => {
  const reply = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    window.webkit.messageHandlers.brisvale
      .postMessage(JSON.stringify({ t: "guess", kind: "invoke", name: "patcher_cancel", args: {} }))
      .then((r) => done({ resolved: String(r) }), (e) => done(JSON.parse(e.message)));`);
  assert.deepEqual(reply, { ok: false, error: "refused: the call did not come from the launcher's own page" });
});

test("a nested frame has no interface and its calls are refused", async () => {
  await app.driver.executeScript(`
    const f = document.createElement("iframe");
    f.id = "inner";
    f.srcdoc = "<p>inner</p>";
    document.body.appendChild(f);`);
  await waitFor("the inner frame's document", () =>
    app.driver.executeScript(`
      const doc = document.getElementById("inner").contentDocument;
      return doc?.readyState === "complete" && doc.body?.textContent === "inner";`),
  );
  await app.driver.switchTo().frame(await app.driver.findElement({ id: "inner" }));
  const inner = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    const hasInterface = typeof window.brisvale !== "undefined";
    window.webkit.messageHandlers.brisvale
      .postMessage(JSON.stringify({ t: "", kind: "invoke", name: "patcher_cancel", args: {} }))
      .then((r) => done({ hasInterface, resolved: String(r) }), (e) => done({ hasInterface, reply: JSON.parse(e.message) }));`);
  await app.driver.switchTo().defaultContent();
  assert.equal(inner.hasInterface, false);
  assert.equal(inner.reply?.ok, false);
});

test("outside links go to the system browser, not into the window", async () => {
  await app.driver.executeScript(`
    for (const [index, [id, target]] of [["plain", ""], ["blank", "_blank"]].entries()) {
      const a = document.createElement("a");
      a.id = id;
      a.href = "https://example.org/" + id;
      if (target) a.target = target;
      a.textContent = id;
      Object.assign(a.style, { position: "fixed", left: "10px", top: 10 + index * 40 + "px", zIndex: "2147483647",
                               background: "white", padding: "8px" });
      document.body.append(a);
    }`);
  await app.driver.findElement({ id: "plain" }).click();
  await app.driver.findElement({ id: "blank" }).click();
  const wanted = ["https://example.org/plain", "https://example.org/blank"];
  let opened = [];
  await waitFor(`both links handed to the system browser`, async () => {
    opened = await app.call("__test.openedUrls");
    return wanted.every((url) => opened.includes(url));
  }).catch((e) => assert.fail(`${e.message}; opened: ${JSON.stringify(opened)}`));
  assert.ok((await app.driver.getCurrentUrl()).startsWith(APP_ORIGIN));
  assert.equal((await app.driver.getAllWindowHandles()).length, 1);
});
