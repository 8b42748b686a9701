// The overlays painted without compositing (WEBKIT_DISABLE_COMPOSITING_MODE, as a machine without
// a GPU gets it): WebKit draws no backdrop-filter then, so while the language picker, the news
// reader, the first-run install dialog or the purchase dialog is open, the page under it is
// blurred with a plain filter instead, as the overlay's own blur would with compositing. A region
// of the page the overlay's box leaves free is measured with the overlay closed and open: open,
// it is far less sharp (the measure does not change under a tint alone, which the same region
// shows with the blur taken away). The sign-in logo's glow fades away round it in this mode too.
// Needs a launcher whose UI is a test build (BRISVALE_UI_TEST_BUILD=ON); with a production UI it
// fails.
import { test, after } from "node:test";
import assert from "node:assert/strict";

import { startFixtureSite, startLauncher, waitFor } from "./harness.js";
import { assertGlow, box, glowAround, settledPixels, sharpness } from "./looks.js";
import { click, clickText, exists, openTestUi, pageFailure, picturesLoaded, shot, signIn } from "./page.js";

const cleanups = [];
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

/** How the page under the open overlay is painted, and where the overlay sits. */
const underOverlay = (app, overlay) =>
  app.driver.executeScript(
    `const page = document.querySelector("#root > :not(.forge-glow, .fixed)");
     const overlay = document.querySelector(arguments[0]);
     return {
       mark: document.documentElement.dataset.overlay ?? null,
       filter: getComputedStyle(page).filter,
       backdrop: getComputedStyle(document.body, "::before").backgroundImage.includes("backgr-blurred.jpg"),
       overlayInPage: !!overlay && page.contains(overlay),
     };`,
    overlay,
  );

/**
 * Opens an overlay over the page and compares how sharp `region` (a part of the page its box
 * leaves free) is with the overlay closed, open, and open with the page's blur taken away.
 */
async function checkBlurBehind(app, t, { name, overlay, open, close, region, blur }) {
  const closed = sharpness(await settledPixels(app, region, 0), region);
  await open();
  await waitFor(`the ${name}`, () => exists(app, overlay));
  const opened = sharpness(await settledPixels(app, region, 0), region);
  await shot(app, `overlay-${name.replaceAll(" ", "-")}-software`);
  // The same with the page's blur taken away: only the overlay's tint over the page.
  const mark = await app.driver.executeScript(
    "const m = document.documentElement.dataset.overlay; delete document.documentElement.dataset.overlay; return m;",
  );
  const tinted = sharpness(await settledPixels(app, region, 0), region);
  await app.driver.executeScript("document.documentElement.dataset.overlay = arguments[0];", mark);
  t.diagnostic(
    `${name}: sharpness closed ${closed.toFixed(3)}, open ${opened.toFixed(3)}, tint alone ${tinted.toFixed(3)}`,
  );
  assert.ok(
    opened < 0.5 * closed,
    `the ${name}: the page under it is blurred (sharpness ${opened.toFixed(3)} open, ${closed.toFixed(3)} closed)`,
  );
  assert.ok(
    tinted > 0.7 * closed,
    `the ${name}: a tint alone leaves the measure as it was (${tinted.toFixed(3)} against ${closed.toFixed(3)})`,
  );
  assert.deepEqual(
    await underOverlay(app, overlay),
    {
      mark: blur === 12 ? "md" : "sm",
      filter: `blur(${blur}px)`,
      backdrop: true,
      overlayInPage: false,
    },
    `the ${name}: the page under it is blurred, the overlay itself is not`,
  );
  await close();
  await waitFor(`the ${name} to close`, async () => !(await exists(app, overlay)));
  assert.deepEqual(
    await underOverlay(app, overlay),
    { mark: null, filter: "none", backdrop: false, overlayInPage: false },
    `the ${name} closed: the page is painted as before`,
  );
}

/** The header's links: text the overlays centred in the window leave free. */
async function headerLinks(app) {
  const header = await box(app, "header");
  return { x: header.x + 80, y: header.y + 8, width: 560, height: header.height - 16 };
}

test("painted without compositing, the page under an open overlay is blurred", async (t) => {
  const site = await startFixtureSite();
  cleanups.push(() => site.stop());
  const app = await startLauncher({ env: { WEBKIT_DISABLE_COMPOSITING_MODE: "1" } });
  cleanups.push(() => app.stop());
  try {
    await openTestUi(app, { cmsBase: site.origin, realmlistHost: "127.0.0.1" });
    assert.equal(await app.driver.executeScript("return document.documentElement.dataset.paint"), "software");
    // In a focused window the forge glow pulses: a screenshot waits for the window's next
    // repaint, which a page that holds still entirely never sends.
    await app.call("__test.focusWindow");
    await waitFor("the window's focus", () => app.driver.executeScript("return document.hasFocus()"));

    // The language picker over the sign-in page (a first run): its box takes the middle of the
    // window; at the left the window's backdrop shows (stars over mountains).
    await waitFor("the language picker", () => exists(app, "[data-testid=language-picker]"));
    const backdrop = { x: 16, y: 100, width: 300, height: 560 };
    const pickerOpen = sharpness(await settledPixels(app, backdrop, 0), backdrop);
    const underPicker = await underOverlay(app, "[data-testid=language-picker]");
    await clickText(app, "Continue");
    await waitFor("the picker to close", async () => !(await exists(app, "[data-testid=language-picker]")));
    assert.deepEqual(await underOverlay(app, "[data-testid=login-page]"), {
      mark: null,
      filter: "none",
      backdrop: false,
      overlayInPage: true,
    });
    const pickerClosed = sharpness(await settledPixels(app, backdrop, 0), backdrop);
    t.diagnostic(`language picker: sharpness closed ${pickerClosed.toFixed(3)}, open ${pickerOpen.toFixed(3)}`);
    assert.ok(
      pickerOpen < 0.5 * pickerClosed,
      `the language picker: the window's backdrop under it is blurred (${pickerOpen.toFixed(3)} against ${pickerClosed.toFixed(3)})`,
    );
    assert.deepEqual(
      underPicker,
      { mark: "md", filter: "blur(12px)", backdrop: true, overlayInPage: false },
      "the language picker: the page under it is blurred, the picker itself is not",
    );

    // The sign-in logo's glow, painted without compositing.
    await waitFor("the sign-in logo", () => picturesLoaded(app, "[data-testid=login-page] img[alt=Brisvale]"));
    const logo = await box(app, "[data-testid=login-page] img[alt=Brisvale]");
    assertGlow(glowAround(await settledPixels(app, logo), logo, 14), "the sign-in logo", 3);

    await signIn(app, "aria", "correct horse battery");
    await waitFor("the home page's news", () => exists(app, "[data-testid=news-entry]"));

    await checkBlurBehind(app, t, {
      name: "news reader",
      overlay: "[data-testid=news-modal]",
      open: () => click(app, "[data-testid=news-entry]"),
      close: () => click(app, "[data-testid=news-close]"),
      region: await headerLinks(app),
      blur: 8,
    });

    // Play without an install folder asks for one first.
    await checkBlurBehind(app, t, {
      name: "first-run install dialog",
      overlay: "[data-testid=install-setup-overlay]",
      open: () => click(app, "[data-testid=play-button]"),
      // A click on the tint beside the dialog closes it.
      close: () => app.driver.executeScript("document.querySelector('[data-testid=install-setup-overlay]').click()"),
      region: await headerLinks(app),
      blur: 8,
    });

    // The shop: the first card, as far as the purchase dialog's box leaves it free; its texts
    // are readable until the dialog opens.
    await clickText(app, "Shop", "a");
    await waitFor("the shop's cards", () => exists(app, "[data-testid=shop-buy]"));
    const dialogWidth = 448; // the dialog's box (max-w-md), centred in the window
    const card = await app.driver.executeScript(
      `const free = Math.floor(innerWidth / 2 - arguments[0] / 2) - 8;
       const r = document.querySelector("[data-testid=shop-buy]").closest("[data-testid^=shop-item-]").getBoundingClientRect();
       const x = Math.round(r.left) + 8;
       return free - x >= 200 ? { x, y: Math.round(r.top) + 8, width: free - x, height: Math.round(r.height) - 16 } : null;`,
      dialogWidth,
    );
    assert.ok(card, "a shop card mostly beside the purchase dialog's box");
    await checkBlurBehind(app, t, {
      name: "purchase dialog",
      overlay: "[data-testid=purchase-dialog]",
      open: () => click(app, "[data-testid=shop-buy]"),
      close: () => app.driver.executeScript("document.querySelector('[data-testid=purchase-overlay]').click()"),
      region: card,
      blur: 8,
    });
  } catch (e) {
    throw await pageFailure(app, "overlay-blur-without-compositing-failure", e);
  }
});
