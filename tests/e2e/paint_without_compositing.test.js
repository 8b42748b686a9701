// The page painted without compositing (WEBKIT_DISABLE_COMPOSITING_MODE, as a machine without a
// GPU gets it): the root carries the mark, the translucent panels in the page flow carry the
// pre-blurred backdrop under their tint in place of the backdrop-filter WebKit does not draw, the
// overlays keep theirs, and the blurred picture is a blur of the backdrop as it stands. Needs a
// launcher whose UI is a test build (BRISVALE_UI_TEST_BUILD=ON); with a production UI it fails.
import { test, after } from "node:test";
import assert from "node:assert/strict";

import { startFixtureSite, startLauncher, waitFor } from "./harness.js";
import { clickText, exists, openTestUi, pageFailure, signIn } from "./page.js";

const cleanups = [];
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

/** Every element that blurs its backdrop: what it is and how it is painted. */
const blurredPanels = (app) =>
  app.driver.executeScript(`
    const is = (e) => e.closest("[data-testid]")?.dataset.testid ?? e.tagName.toLowerCase();
    return [...document.querySelectorAll("[class*=backdrop-blur], .panel")].map((e) => {
      const own = getComputedStyle(e);
      const copy = getComputedStyle(e, "::before");
      let overlay = false;
      for (let a = e; a; a = a.parentElement) overlay ||= getComputedStyle(a).position === "fixed";
      return {
        what: e.tagName.toLowerCase() + " in " + is(e),
        overlay,
        backdropFilter: own.backdropFilter,
        position: own.position,
        // What would make the panel a stacking context, so that its copy of the backdrop would
        // be drawn over its tint instead of under it.
        stacking: [own.zIndex, own.opacity, own.transform, own.filter, own.isolation, own.mixBlendMode, own.willChange].join(" "),
        copy: {
          content: copy.content,
          image: copy.backgroundImage,
          attachment: copy.backgroundAttachment,
          size: copy.backgroundSize,
          place: copy.backgroundPosition,
          zIndex: copy.zIndex,
          position: copy.position,
          box: [copy.top, copy.right, copy.bottom, copy.left].join(" "),
        },
      };
    });`);

const body = (app) =>
  app.driver.executeScript(`const b = getComputedStyle(document.body);
    return { image: b.backgroundImage, attachment: b.backgroundAttachment, size: b.backgroundSize, place: b.backgroundPosition };`);

/** Checks the panels of one page; resolves to how many in the page flow carry the stand-in. */
async function checkPanels(app, page) {
  const panels = await blurredPanels(app);
  const backdrop = await body(app);
  // The copy draws the body's layers, its picture blurred, laid out as the body lays out its own.
  const layers = backdrop.image.replace(/url\("?[^")]*backgr\.jpg"?\)/, "");
  assert.notEqual(layers, backdrop.image, "the body draws backgr.jpg");
  let inFlow = 0;
  for (const p of panels) {
    if (p.overlay) {
      assert.equal(p.copy.content, "none", `${page}: ${p.what} (an overlay) gets no copy of the backdrop`);
      assert.match(p.backdropFilter, /^blur\(/, `${page}: ${p.what} (an overlay) keeps its backdrop-filter`);
      continue;
    }
    inFlow++;
    assert.equal(
      p.backdropFilter,
      "none",
      `${page}: ${p.what} has no backdrop-filter (it would make it a stacking context)`,
    );
    assert.equal(p.stacking, "auto 1 none none auto normal auto", `${page}: ${p.what} is no stacking context`);
    assert.equal(p.position, "relative", `${page}: ${p.what} holds its copy`);
    assert.match(
      p.copy.image,
      /url\("?[^")]*\/backgr-blurred\.jpg"?\)$/,
      `${page}: ${p.what} shows the blurred picture`,
    );
    assert.equal(
      p.copy.image.replace(/url\("?[^")]*backgr-blurred\.jpg"?\)/, ""),
      layers,
      `${page}: ${p.what} has the body's layers over it`,
    );
    assert.equal(p.copy.attachment, backdrop.attachment, `${page}: ${p.what}`);
    assert.equal(p.copy.size, backdrop.size, `${page}: ${p.what}`);
    assert.equal(p.copy.place, backdrop.place, `${page}: ${p.what}`);
    assert.deepEqual(
      { content: p.copy.content, position: p.copy.position, box: p.copy.box, zIndex: p.copy.zIndex },
      { content: '""', position: "absolute", box: "0px 0px 0px 0px", zIndex: "-10" },
      `${page}: ${p.what}'s copy covers it, below the forge glow (-9)`,
    );
  }
  return inFlow;
}

test("painted without compositing, the panels show the pre-blurred backdrop under their tint", async () => {
  const site = await startFixtureSite();
  cleanups.push(() => site.stop());
  const app = await startLauncher({ env: { WEBKIT_DISABLE_COMPOSITING_MODE: "1" } });
  cleanups.push(() => app.stop());
  try {
    await openTestUi(app, { cmsBase: site.origin, realmlistHost: "127.0.0.1" });
    assert.equal(await app.driver.executeScript("return document.documentElement.dataset.paint"), "software");

    // The sign-in page as a first run shows it: the card, under the language picker (an overlay).
    await waitFor(
      "the sign-in form and the language picker",
      async () => (await exists(app, "[data-testid=login-form]")) && exists(app, "[data-testid=language-picker]"),
    );
    const signInPanels = await blurredPanels(app);
    assert.ok(
      signInPanels.some((p) => p.overlay),
      "the language picker is among the blurred elements",
    );
    assert.equal(await checkPanels(app, "sign-in"), 1, "the sign-in card");
    await clickText(app, "Continue");

    await signIn(app, "aria", "correct horse battery");
    await waitFor(
      "the home page's widgets",
      async () => (await exists(app, "[data-testid=home-page]")) && (await blurredPanels(app)).length >= 7,
    );
    assert.ok((await checkPanels(app, "home")) >= 7, "the header, the welcome panel and the widgets");

    // The same panels painted with compositing: the real blur, no copy.
    await app.driver.executeScript("document.documentElement.removeAttribute('data-paint')");
    for (const p of await blurredPanels(app)) {
      assert.match(p.backdropFilter, /^blur\(/, `${p.what} blurs its backdrop itself`);
      assert.equal(p.copy.content, "none", `${p.what} gets no copy`);
    }
    await app.driver.executeScript("document.documentElement.setAttribute('data-paint', 'software')");

    // The blurred picture is a blur of the backdrop as it stands (not one left from an older
    // picture): same aspect, and over a 16 x 8 grid each cell's mean colour within a few steps.
    const pictures = await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const load = (src) => new Promise((ok, fail) => { const i = new Image(); i.onload = () => ok(i); i.onerror = () => fail(src); i.src = src; });
      Promise.all([load("/backgr.jpg"), load("/backgr-blurred.jpg")]).then(([sharp, blurred]) => {
        const W = 1600, H = 800;
        const cells = (img) => {
          const c = document.createElement("canvas");
          c.width = W; c.height = H;
          const g = c.getContext("2d");
          g.drawImage(img, 0, 0, W, H);
          const px = g.getImageData(0, 0, W, H).data;
          const sums = new Array(16 * 8 * 3).fill(0);
          for (let y = 0; y < H; y++) for (let x = 0; x < W; x++) {
            const cell = (Math.floor(y / 100) * 16 + Math.floor(x / 100)) * 3, at = (y * W + x) * 4;
            for (let k = 0; k < 3; k++) sums[cell + k] += px[at + k] / 10000;
          }
          return sums;
        };
        const a = cells(sharp), b = cells(blurred);
        const turned = [];
        for (let cell = 127; cell >= 0; cell--) turned.push(a[cell * 3], a[cell * 3 + 1], a[cell * 3 + 2]);
        done({
          sharp: [sharp.naturalWidth, sharp.naturalHeight], blurred: [blurred.naturalWidth, blurred.naturalHeight],
          worst: Math.max(...a.map((v, i) => Math.abs(v - b[i]))),
          worstAgainstAnother: Math.max(...turned.map((v, i) => Math.abs(v - b[i]))),
        });
      }, (src) => done({ failed: src }));`);
    assert.equal(pictures.failed, undefined);
    assert.equal(
      pictures.sharp[0] * pictures.blurred[1],
      pictures.sharp[1] * pictures.blurred[0],
      "same aspect as the backdrop",
    );
    assert.ok(pictures.worst <= 4, `cell means within 4 steps (worst ${pictures.worst.toFixed(2)})`);
    assert.ok(
      pictures.worstAgainstAnother > 20,
      `the comparison tells the backdrop turned upside down apart (${pictures.worstAgainstAnother.toFixed(2)})`,
    );
  } catch (e) {
    throw await pageFailure(app, "paint-without-compositing-failure", e);
  }
});
