import { afterEach, describe, expect, it } from "vitest";
import { watchScrollArea } from "./useScrollArea";

type Size = [number, number];

/** A box with its content, its overflow and the sizes inside and shown ([inside, shown]) of each axis. */
function box(
  content: string,
  { down = [100, 100], across = [100, 100] }: Partial<Record<"down" | "across", Size>> = {},
) {
  const el = document.createElement("div");
  el.innerHTML = content;
  Object.assign(el.style, { overflowX: "auto", overflowY: "auto" });
  const size = (name: string, value: () => number) =>
    Object.defineProperty(el, name, { configurable: true, get: value });
  const sized = (d: Size, a: Size) => {
    size("scrollHeight", () => d[0]);
    size("clientHeight", () => d[1]);
    size("scrollWidth", () => a[0]);
    size("clientWidth", () => a[1]);
  };
  sized(down, across);
  document.body.append(el);
  return { el, sized };
}

const reachable = (el: HTMLElement) => [
  el.getAttribute("tabindex"),
  el.getAttribute("role"),
  el.getAttribute("aria-label"),
];
const settle = () => new Promise((resolve) => setTimeout(resolve));

let stops: (() => void)[] = [];
const watch = (el: HTMLElement) => stops.push(watchScrollArea(el, "Scrolls"));
afterEach(() => {
  for (const stop of stops) stop();
  stops = [];
  document.body.innerHTML = "";
});

describe("a box that scrolls", () => {
  it.each<[string, string, Parameters<typeof box>[1], (string | null)[]]>([
    [
      "with nothing to focus in it, is a Tab stop named by its label",
      "<p>Al'Akir fell</p>",
      { down: [900, 300] },
      ["0", "region", "Scrolls"],
    ],
    ["sideways too", "<table></table>", { across: [900, 300] }, ["0", "region", "Scrolls"]],
    [
      "holding a control, is none: the keys scroll it from there",
      "<p>x</p><button>Go</button>",
      { down: [900, 300] },
      [null, null, null],
    ],
    [
      "holding a link or a wide box that is a Tab stop, is none",
      '<a href="/x">x</a>',
      { down: [900, 300] },
      [null, null, null],
    ],
    [
      "holding only a control switched off, is one",
      "<button disabled>Go</button>",
      { down: [900, 300] },
      ["0", "region", "Scrolls"],
    ],
    [
      "holding only a heading the page focuses by script, is one",
      '<h1 tabindex="-1">Pulse</h1>',
      { down: [900, 300] },
      ["0", "region", "Scrolls"],
    ],
    [
      "holding only a hidden control, is one",
      "<div hidden><button>Go</button></div>",
      { down: [900, 300] },
      ["0", "region", "Scrolls"],
    ],
    ["that fits, is none", "<p>x</p>", { down: [300, 300] }, [null, null, null]],
  ])("%s", (_case, content, sizes, expected) => {
    const b = box(content, sizes);
    watch(b.el);
    expect(reachable(b.el)).toEqual(expected);
  });

  it("keeps its own tab order and role", () => {
    const main = document.createElement("main");
    Object.defineProperty(main, "scrollHeight", { get: () => 900 });
    Object.defineProperty(main, "clientHeight", { get: () => 300 });
    main.style.overflowY = "auto";
    document.body.append(main);
    watch(main);
    expect(reachable(main)).toEqual(["0", null, "Scrolls"]);
    const given = box("<p>x</p>", { down: [900, 300] }).el;
    given.tabIndex = -1;
    watch(given);
    expect(reachable(given)).toEqual(["-1", null, null]);
  });

  it("stops being a Tab stop once a control shows in it, and only once the focus has left it", async () => {
    const b = box("<p>Loading…</p>", { down: [900, 300] });
    watch(b.el);
    b.el.focus();
    b.el.insertAdjacentHTML("beforeend", "<button>Go</button>");
    await settle();
    expect(document.activeElement).toBe(b.el);
    expect(reachable(b.el)).toEqual(["0", "region", "Scrolls"]);
    b.el.blur();
    await settle();
    expect(reachable(b.el)).toEqual([null, null, null]);
    b.el.querySelector("button")!.remove();
    await settle();
    expect(reachable(b.el)).toEqual(["0", "region", "Scrolls"]);
  });

  it("brings an offset left beyond its content's end back to that end", () => {
    const b = box("<p>x</p>", { down: [521, 491], across: [300, 300] });
    b.el.scrollTop = 889;
    b.el.scrollLeft = 40;
    watch(b.el);
    expect([b.el.scrollTop, b.el.scrollLeft]).toEqual([30, 0]);
  });
});
