import { describe, expect, it } from "vitest";
import { markSidewaysScrollers } from "./useKeyboardScrolling";

/** A box of web-site HTML holding one `pre`, each with a width inside and one shown. */
function box({
  pre,
  root = [100, 100],
  preTabIndex,
}: {
  pre: [number, number];
  root?: [number, number];
  preTabIndex?: string;
}) {
  const sized = (el: HTMLElement, [inside, shown]: [number, number], overflowX: string) => {
    el.style.overflowX = overflowX;
    Object.defineProperty(el, "scrollWidth", { configurable: true, get: () => inside });
    Object.defineProperty(el, "clientWidth", { configurable: true, get: () => shown });
  };
  const root_ = document.createElement("div");
  root_.innerHTML = "<p>Text</p><pre>set realmlist …</pre>";
  const pre_ = root_.querySelector("pre")!;
  if (preTabIndex !== undefined) pre_.setAttribute("tabindex", preTabIndex);
  sized(root_, root, "auto");
  sized(pre_, pre, "auto");
  return { root: root_, pre: pre_, resize: (p: [number, number]) => sized(pre_, p, "auto") };
}

const reachable = (el: HTMLElement) => [
  el.getAttribute("tabindex"),
  el.getAttribute("role"),
  el.getAttribute("aria-label"),
];

describe("sideways-scrolling boxes of web-site HTML", () => {
  it.each<[string, Parameters<typeof box>[0], (string | null)[], (string | null)[]]>([
    [
      "a line wider than its box takes the focus, a box that fits does not",
      { pre: [900, 300] },
      ["0", "region", "Wide"],
      [null, null, null],
    ],
    [
      "the box itself wider inside takes it, a line that fits does not",
      { pre: [300, 300], root: [700, 300] },
      [null, null, null],
      ["0", "region", "Wide"],
    ],
    [
      "a tab order the HTML gives is kept",
      { pre: [900, 300], root: [700, 300], preTabIndex: "-1" },
      ["-1", null, null],
      ["0", "region", "Wide"],
    ],
  ])("%s", (_row, shape, pre, root) => {
    const b = box(shape);
    markSidewaysScrollers(b.root, "Wide");
    expect(reachable(b.pre)).toEqual(pre);
    expect(reachable(b.root)).toEqual(root);
  });

  it("gives back what it set once the line fits", () => {
    const b = box({ pre: [900, 300] });
    markSidewaysScrollers(b.root, "Wide");
    expect(reachable(b.pre)).toEqual(["0", "region", "Wide"]);
    b.resize([900, 900]);
    markSidewaysScrollers(b.root, "Wide");
    expect(reachable(b.pre)).toEqual([null, null, null]);
  });

  it("keeps a box that holds the focus in the Tab order until the focus has left it", () => {
    const b = box({ pre: [900, 300] });
    document.body.append(b.root);
    markSidewaysScrollers(b.root, "Wide");
    b.pre.focus();
    b.resize([900, 900]);
    markSidewaysScrollers(b.root, "Wide");
    expect(document.activeElement).toBe(b.pre);
    expect(reachable(b.pre)).toEqual(["0", "region", "Wide"]);
    b.pre.blur();
    markSidewaysScrollers(b.root, "Wide");
    expect(reachable(b.pre)).toEqual([null, null, null]);
    b.root.remove();
  });
});
