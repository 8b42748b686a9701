import { describe, expect, it } from "vitest";
import styles from "../styles.css?raw";

// Painted without compositing, WebKit draws no backdrop-filter; the style sheet gives the panels
// that blur the backdrop a pre-blurred copy of it instead. That rule names the blurs it covers, so
// a panel given a blur the rule does not name would show the backdrop unblurred.
const sources = import.meta.glob(["../**/*.{ts,tsx}", "!../node_modules/**", "!../dist/**", "!../**/*.test.{ts,tsx}"], {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;

const BLUR = /(?<![\w:-])(?:[\w-]+:)*backdrop-blur(?:-[\w[\]./]+)?/g;
// Utilities that make an element a stacking context (in any state, e.g. hover:): the copy of the
// backdrop would then be drawn over the panel's tint instead of under it.
const STACKING =
  /^(?:[\w[\]&-]+:)*(?:-?z-|isolate$|opacity-|-?translate-|-?rotate-|-?skew-|scale-|transform|filter$|blur|brightness-|contrast-|drop-shadow|grayscale|invert|saturate|sepia|-?hue-rotate|mix-blend-|will-change-|contain-|perspective-)/;

/** The classes of the software-paint rule's :is(...) list, e.g. ["backdrop-blur-sm", "panel"]. */
function standInClasses(css: string): string[] {
  const rule = css.match(/:root\[data-paint="software"\]\s*:is\(([^)]*)\)/);
  if (!rule) return [];
  return rule[1].split(",").map((s) => s.trim().replace(/^\./, ""));
}

/** Each class string (the quoted text around a backdrop blur) in a source: where it is and its classes. */
function blurredClassListsAt(source: string): Array<{ at: number; classes: string[] }> {
  const lists: Array<{ at: number; classes: string[] }> = [];
  for (const match of source.matchAll(BLUR)) {
    const at = match.index ?? 0;
    const open = Math.max(source.lastIndexOf('"', at), source.lastIndexOf("'", at), source.lastIndexOf("`", at));
    const quote = source[open];
    const close = source.indexOf(quote, at);
    lists.push({
      at,
      classes: source
        .slice(open + 1, close === -1 ? undefined : close)
        .split(/\s+/)
        .filter(Boolean),
    });
  }
  return lists;
}

const blurredClassLists = (source: string): string[][] => blurredClassListsAt(source).map((l) => l.classes);

/** The `<Overlay blur="…">` elements of a source: the blur each asks for, where it opens and where it closes. */
function overlayElements(source: string): Array<{ blur: string; from: number; to: number }> {
  const elements: Array<{ blur: string; from: number; to: number }> = [];
  const open: Array<{ blur: string; from: number }> = [];
  for (const m of source.matchAll(/<Overlay\b(?:[^>]*?\bblur="(\w+)")?[^>]*>|<\/Overlay>/g)) {
    const at = m.index ?? 0;
    if (m[0].startsWith("</")) {
      const top = open.pop();
      if (top) elements.push({ ...top, to: at });
    } else open.push({ blur: m[1] ?? "", from: at });
  }
  return elements;
}

/**
 * The window-covering blurred layers (fixed, inset-0) of a source that are not each drawn in an
 * `<Overlay>` of their own asking for their blur: one Overlay serves one layer.
 */
function layersOutsideOverlay(source: string): string[] {
  const overlays = overlayElements(source);
  const used = new Set<number>();
  const wrong: string[] = [];
  for (const { at, classes } of blurredClassListsAt(source)) {
    if (!classes.includes("fixed") || !classes.includes("inset-0")) continue;
    const size = classes.find((c) => c.startsWith("backdrop-blur"))?.replace(/^backdrop-blur-?/, "") || "sm";
    // The innermost Overlay around the layer.
    const around = overlays
      .map((o, k) => ({ ...o, k }))
      .filter((o) => o.from < at && at < o.to)
      .sort((a, b) => b.from - a.from)[0];
    if (!around || around.blur !== size || used.has(around.k)) wrong.push(`backdrop-blur-${size}`);
    else used.add(around.k);
  }
  return wrong;
}

/** Component classes of the style sheet that apply a backdrop blur, e.g. "panel". */
function appliedBlurClasses(css: string): string[] {
  return [...css.matchAll(/\.([\w-]+)\s*\{\s*@apply[^;]*\bbackdrop-blur/g)].map((m) => m[1]);
}

describe("the stand-in for backdrop blurs", () => {
  it("reads the class lists, the rule and the style sheet's own blurred classes", () => {
    expect(blurredClassLists('<div className="fixed inset-0 bg-black/70 backdrop-blur-sm" />')).toEqual([
      ["fixed", "inset-0", "bg-black/70", "backdrop-blur-sm"],
    ]);
    expect(blurredClassLists("className={`rounded ${tint(a, b)} md:backdrop-blur-lg p-4`}")).toEqual([
      ["rounded", "${tint(a,", "b)}", "md:backdrop-blur-lg", "p-4"],
    ]);
    expect(blurredClassLists("const x = 'flex';")).toEqual([]);
    expect(standInClasses(':root[data-paint="software"] :is(.backdrop-blur, .panel):not(.fixed) {}')).toEqual([
      "backdrop-blur",
      "panel",
    ]);
    expect(
      appliedBlurClasses(".card {\n  @apply rounded bg-black/50 backdrop-blur-md;\n}\n.plain { @apply p-2; }"),
    ).toEqual(["card"]);
  });

  it("covers every backdrop blur of a panel in the page flow; overlays (fixed) keep theirs", () => {
    const covered = new Set(standInClasses(styles));
    expect(covered.has("backdrop-blur-sm")).toBe(true);
    const missing: string[] = [];
    let panels = 0;
    for (const [path, text] of Object.entries(sources)) {
      for (const classes of blurredClassLists(text)) {
        if (classes.includes("fixed")) continue;
        panels++;
        for (const blur of classes.filter((c) => c.match(BLUR)?.[0] === c)) {
          if (!covered.has(blur)) missing.push(`${path}: ${blur}`);
        }
      }
    }
    expect(panels).toBeGreaterThanOrEqual(4);
    expect(missing).toEqual([]);
  });

  it("keeps those panels from being stacking contexts of their own", () => {
    for (const [cls, stacking] of [
      ["z-10", true],
      ["hover:brightness-110", true],
      ["isolate", true],
      ["-translate-y-1", true],
      ["blur-sm", true],
      ["backdrop-blur-sm", false],
      ["relative", false],
      ["shadow-2xl", false],
      ["transition", false],
      ["${tint(a,", false],
    ] as const) {
      expect(STACKING.test(cls), cls).toBe(stacking);
    }
    const offenders: string[] = [];
    for (const [path, text] of Object.entries(sources)) {
      for (const classes of blurredClassLists(text)) {
        if (classes.includes("fixed")) continue;
        offenders.push(...classes.filter((c) => STACKING.test(c)).map((c) => `${path}: ${c}`));
      }
    }
    expect(offenders).toEqual([]);
  });

  it("finds a window-covering blurred layer that is not the one layer of an Overlay asking for its blur", () => {
    const layer = (blur: string) => `<div className="fixed inset-0 bg-black/70 backdrop-blur${blur}" />`;
    expect(layersOutsideOverlay(`<Overlay blur="sm">${layer("-sm")}</Overlay>`)).toEqual([]);
    expect(layersOutsideOverlay(`<Overlay blur="md" onClose={close}>\n  ${layer("-md")}\n</Overlay>`)).toEqual([]);
    expect(layersOutsideOverlay(`<Overlay blur="sm">${layer("")}</Overlay>`)).toEqual([]);
    expect(layersOutsideOverlay(`<div>${layer("-sm")}</div>`)).toEqual(["backdrop-blur-sm"]);
    expect(layersOutsideOverlay(`<Overlay blur="sm">${layer("-md")}</Overlay>`)).toEqual(["backdrop-blur-md"]);
    // A second layer in the same file: beside the Overlay, or inside it with the first.
    expect(layersOutsideOverlay(`<Overlay blur="sm">${layer("-sm")}</Overlay>\n${layer("-sm")}`)).toEqual([
      "backdrop-blur-sm",
    ]);
    expect(layersOutsideOverlay(`<Overlay blur="sm">${layer("-sm")}${layer("-sm")}</Overlay>`)).toEqual([
      "backdrop-blur-sm",
    ]);
    expect(
      layersOutsideOverlay(`<Overlay blur="sm">${layer("-sm")}</Overlay><Overlay blur="md">${layer("-md")}</Overlay>`),
    ).toEqual([]);
  });

  it("draws every overlay over the whole window through Overlay, which blurs the page under it as its own layer would", () => {
    let overlays = 0;
    const mismatched: string[] = [];
    for (const [path, text] of Object.entries(sources)) {
      overlays += blurredClassLists(text).filter((c) => c.includes("fixed") && c.includes("inset-0")).length;
      mismatched.push(...layersOutsideOverlay(text).map((blur) => `${path}: ${blur}`));
    }
    expect(overlays).toBeGreaterThanOrEqual(4);
    expect(mismatched).toEqual([]);
    // The style sheet blurs the page under an open overlay when there is no backdrop-filter.
    expect(styles).toMatch(/:root\[data-paint="software"\]\[data-overlay\]\s*\{/);
    expect(styles).toMatch(/&\[data-overlay="md"\][^{]*\{\s*filter: blur\(12px\)/);
  });

  it("covers the style sheet's own classes that blur their backdrop", () => {
    const applied = appliedBlurClasses(styles);
    expect(applied).toContain("panel");
    const covered = standInClasses(styles);
    expect(applied.filter((c) => !covered.includes(c))).toEqual([]);
  });
});
