// The look with WebKit's compositor on, the way every player with a GPU sees the launcher:
// WEBKIT_FORCE_COMPOSITING_MODE keeps compositing on without a GPU (its GL on Mesa's software
// renderer), and the page is then not marked for painting without compositing. The sign-in
// logo's glow fades away all round the shield, with no step where the picture's box ends (a glow
// cut off at the picture's edges leaves a lighter square), and so does the header's, over the
// header's strip of the window's top glow, smooth from one end to the other. Needs a launcher
// whose UI is a test build (BRISVALE_UI_TEST_BUILD=ON); with a production UI it fails.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";

import { startFixtureSite, startLauncher, waitFor } from "./harness.js";
import { assertGlow, box, glowAround, luma, settledPixels } from "./looks.js";
import { clickText, exists, openTestUi, pageFailure, picturesLoaded, signIn } from "./page.js";

const cleanups = [];
after(async () => {
  for (const f of cleanups.reverse()) await f();
});

/** Whether this machine has a GPU render node the launcher could open (then it composites anyway). */
function hasRenderNode() {
  try {
    return readdirSync("/dev/dri").some((n) => n.startsWith("renderD"));
  } catch {
    return false;
  }
}

test("with compositing forced on, the logos' glows fade away round them and the header's strip is smooth", async (t) => {
  const site = await startFixtureSite();
  cleanups.push(() => site.stop());
  const app = await startLauncher({ env: { WEBKIT_FORCE_COMPOSITING_MODE: "1" } });
  cleanups.push(() => app.stop());
  try {
    await openTestUi(app, { cmsBase: site.origin, realmlistHost: "127.0.0.1" });
    assert.equal(
      await app.driver.executeScript("return document.documentElement.dataset.paint ?? null"),
      null,
      "the page is not marked for painting without compositing",
    );
    if (!hasRenderNode()) {
      const logs = path.join(app.env.XDG_CONFIG_HOME, "Brisvale", "logs");
      const log = readdirSync(logs)
        .map((f) => readFileSync(path.join(logs, f), "utf8"))
        .join("");
      assert.match(log, /no GPU render node, but WEBKIT_FORCE_COMPOSITING_MODE keeps compositing on/);
    }
    await waitFor("the language picker", () => exists(app, "[data-testid=language-picker]"));
    await clickText(app, "Continue");

    // The sign-in page's logo: 112 px, a glow of 24 px.
    await waitFor("the sign-in logo", () => picturesLoaded(app, "[data-testid=login-page] img[alt=Brisvale]"));
    const logo = await box(app, "[data-testid=login-page] img[alt=Brisvale]");
    assert.deepEqual([logo.width, logo.height], [112, 112]);
    const signInPage = await settledPixels(app, logo);
    // 14 px out: the caption starts 16 px under the picture.
    const signInGlow = glowAround(signInPage, logo, 14);
    t.diagnostic(`sign-in logo: ${JSON.stringify(signInGlow)}`);
    assertGlow(signInGlow, "the sign-in logo", 3);

    // The header's logo: 48 px, a glow of 14 px, with 10 px of the header above and below it.
    await signIn(app, "aria", "correct horse battery");
    await waitFor("the home page", () => exists(app, "[data-testid=home-page]"));
    await waitFor("the header's logo", () => picturesLoaded(app, "header img[alt=Brisvale]"));
    const small = await box(app, "header img[alt=Brisvale]");
    const header = await box(app, "header");
    const home = await settledPixels(app, header, 20);
    const headerGlow = glowAround(home, small, 8);
    t.diagnostic(`header logo: ${JSON.stringify(headerGlow)}`);
    assertGlow(headerGlow, "the header's logo", 3);

    // The header's strip: the window's top glow (gold, centred 20 % across) through the header's
    // blur, on a line below the links and above its border. No step from one pixel to the next,
    // and warmer where the glow sits than at the far right.
    const y = header.y + header.height - 4;
    let step = 0;
    for (let x = 1; x < header.width; x++) {
      if (x >= small.x - 20 && x <= small.x + small.width + 20) continue;
      step = Math.max(step, Math.abs(luma(home.rgb(x, y)) - luma(home.rgb(x - 1, y))));
    }
    assert.ok(step <= 2, `the header's strip is smooth (largest step ${step.toFixed(1)} levels)`);
    const warmth = (from, to) => {
      let sum = 0;
      for (let x = from; x < to; x++) {
        const [r, , b] = home.rgb(x, y);
        sum += r - b;
      }
      return sum / (to - from);
    };
    const glowSide = warmth(Math.round(header.width * 0.15), Math.round(header.width * 0.25));
    const farSide = warmth(Math.round(header.width * 0.85), Math.round(header.width * 0.95));
    assert.ok(
      glowSide - farSide >= 3,
      `the top glow shows through the header (${glowSide.toFixed(1)} against ${farSide.toFixed(1)})`,
    );
  } catch (e) {
    throw await pageFailure(app, "glow-with-compositing-failure", e);
  }
});
