// What the UI tests measure in what the window painted: brightness, the glow around a picture and
// how sharp a region is. Each works on the pixels png.js reads (`{ width, height, rgb(x, y) }`).
import assert from "node:assert/strict";

import { readPng } from "./png.js";
import { sleep, waitFor } from "./harness.js";
import { painted } from "./page.js";

/** The brightness of one pixel (Rec. 601 weights), 0 to 255. */
export const luma = ([r, g, b]) => 0.299 * r + 0.587 * g + 0.114 * b;

/** The pixels the window shows now (a screenshot once the page has painted its latest state). */
export async function windowPixels(app) {
  await painted(app);
  return readPng(Buffer.from(await app.driver.takeScreenshot(), "base64"));
}

/** The bounding box of the first element matching `css`, in whole pixels: {x, y, width, height}. */
export const box = (app, css) =>
  app.driver.executeScript(
    `const e = document.querySelector(arguments[0]);
     if (!e) return null;
     const r = e.getBoundingClientRect();
     return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };`,
    css,
  );

/**
 * The window's pixels once the region around `area` (grown by `margin`) has stopped changing: two
 * screenshots in a row agree there. Pictures decode and layers settle a while after a page shows.
 */
export async function settledPixels(app, area, margin = 60, timeoutMs = 30000) {
  let last = null;
  return waitFor(
    "the window to settle",
    async () => {
      const now = await windowPixels(app);
      const same =
        last !== null &&
        forEachPixel(grow(area, margin, now), (x, y) => {
          const a = now.rgb(x, y);
          const b = last.rgb(x, y);
          return a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
        });
      last = now;
      if (!same) await sleep(300);
      return same ? now : null;
    },
    timeoutMs,
  );
}

function grow(area, margin, png) {
  const x = Math.max(0, area.x - margin);
  const y = Math.max(0, area.y - margin);
  return {
    x,
    y,
    width: Math.min(png.width, area.x + area.width + margin) - x,
    height: Math.min(png.height, area.y + area.height + margin) - y,
  };
}

/** True when `test(x, y)` holds for every pixel of `area`. */
function forEachPixel(area, test) {
  for (let y = area.y; y < area.y + area.height; y++) {
    for (let x = area.x; x < area.x + area.width; x++) if (!test(x, y)) return false;
  }
  return true;
}

/**
 * The mean brightness of the line `d` pixels out from one side of `area` (d = 0 is the first
 * line outside it, d < 0 lies inside), over the middle half of that side: away from the corners,
 * and long enough that the backdrop's single bright stars hardly count.
 */
export function sideLine(png, area, side, d) {
  const horizontal = side === "left" || side === "right";
  const length = horizontal ? area.height : area.width;
  const from = Math.round(length / 4);
  const to = Math.round((length * 3) / 4);
  let sum = 0;
  for (let t = from; t < to; t++) {
    const x = horizontal ? (side === "right" ? area.x + area.width + d : area.x - 1 - d) : area.x + t;
    const y = horizontal ? area.y + t : side === "bottom" ? area.y + area.height + d : area.y - 1 - d;
    sum += luma(png.rgb(x, y));
  }
  return sum / (to - from);
}

/**
 * What a glow around `area` looks like on each side: `step`, how much brighter the last line
 * inside is than the first line outside (a glow cut off at the area's edge leaves a step there);
 * `shown`, how much brighter the first line outside is than the line `reach` pixels out (where a
 * glow has faded); `rises`, the largest rise of brightness on the way out (a glow only fades).
 */
export function glowAround(png, area, reach) {
  const out = {};
  for (const side of ["left", "right", "top", "bottom"]) {
    const line = (d) => sideLine(png, area, side, d);
    let rises = 0;
    for (let d = 1; d <= reach; d++) rises = Math.max(rises, line(d) - line(d - 1));
    out[side] = { step: line(-1) - line(0), shown: line(0) - line(reach), rises };
  }
  return out;
}

/**
 * Checks a glow that glowAround measured: no step where the picture's box ends, shown outside it
 * on every side (at least `shown` levels brighter there than where it has faded), fading outwards.
 */
export function assertGlow(glow, what, shown) {
  for (const [side, g] of Object.entries(glow)) {
    assert.ok(
      Math.abs(g.step) <= 3,
      `${what}: no step where the picture's box ends (${side}: ${g.step.toFixed(1)} levels)`,
    );
    assert.ok(g.shown >= shown, `${what}: the glow shows outside the picture (${side}: ${g.shown.toFixed(1)} levels)`);
    assert.ok(g.rises <= 1.5, `${what}: the glow only fades outwards (${side}: rises ${g.rises.toFixed(1)})`);
  }
}

/**
 * How sharp a region is: the mean difference between neighbouring pixels' brightness over the
 * spread (standard deviation) of the region's brightness. A tint over the region scales both
 * alike and leaves it as it is; a blur lowers the first far more than the second.
 */
export function sharpness(png, area) {
  let sum = 0;
  let sumSq = 0;
  let diffs = 0;
  let n = 0;
  for (let y = area.y; y < area.y + area.height - 1; y++) {
    for (let x = area.x; x < area.x + area.width - 1; x++) {
      const here = luma(png.rgb(x, y));
      sum += here;
      sumSq += here * here;
      diffs += Math.abs(luma(png.rgb(x + 1, y)) - here) + Math.abs(luma(png.rgb(x, y + 1)) - here);
      n++;
    }
  }
  const mean = sum / n;
  const spread = Math.sqrt(Math.max(sumSq / n - mean * mean, 1e-9));
  return diffs / (2 * n) / spread;
}
