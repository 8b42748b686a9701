import { act, render, screen } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { itemTooltipCache } from "../../game/itemTooltipCache";
import styles from "../../styles.css?raw";
import baseStyles from "tailwindcss/preflight.css?raw";
import { deferred, installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { ItemTooltip } from "./ItemTooltip";

let bridge: FakeBridge;

function Host({ id }: { id: number }) {
  const anchor = useRef<HTMLSpanElement>(null);
  return (
    <span ref={anchor}>
      <ItemTooltip itemId={id} anchor={anchor} />
    </span>
  );
}

const tooltipCalls = () =>
  bridge.callsOf("cms_fetch").filter((c) => String(c.args.path).startsWith("/launcher_api/items/tooltip"));

beforeEach(() => {
  itemTooltipCache.clear();
  bridge = installFakeBridge();
});

describe("ItemTooltip", () => {
  it("asks once, caches, and later showings make no request", async () => {
    bridge.handle("cms_fetch", () => ({ html: '<b class="q4">Blade of Dusk</b><script>alert(1)</script>' }) as never);
    const first = render(<Host id={52} />);
    await act(async () => {});
    const box = screen.getByTestId("item-tooltip");
    expect(box.textContent).toBe("Blade of Dusk");
    expect(box.querySelector("script")).toBeNull();
    expect(box.className).toBe("wh-tooltip");
    expect(box.parentElement).toBe(document.body);
    expect(box.style.zIndex).toBe("99999");
    expect(box.style.pointerEvents).toBe("none");
    expect(tooltipCalls().map((c) => c.args.path)).toEqual(["/launcher_api/items/tooltip?id=52"]);
    first.unmount();
    render(<Host id={52} />);
    expect(screen.getByTestId("item-tooltip").textContent).toBe("Blade of Dusk");
    await act(async () => {});
    expect(tooltipCalls()).toHaveLength(1);
  });

  it.each([
    ["no html", {}],
    ["empty html", { html: "" }],
    ["html not text", { html: 5 }],
  ])("a reply with %s shows nothing, is not cached and is asked again", async (_name, reply) => {
    bridge.handle("cms_fetch", () => reply as never);
    const first = render(<Host id={7} />);
    await act(async () => {});
    expect(screen.queryByTestId("item-tooltip")).toBeNull();
    first.unmount();
    render(<Host id={7} />);
    await act(async () => {});
    expect(tooltipCalls()).toHaveLength(2);
    expect(itemTooltipCache.has("7")).toBe(false);
  });

  it("a failure is swallowed", async () => {
    bridge.handle("cms_fetch", () => Promise.reject("CMS returned 500: down"));
    render(<Host id={8} />);
    await act(async () => {});
    expect(screen.queryByTestId("item-tooltip")).toBeNull();
  });

  it("a reply after the pointer has left is not cached", async () => {
    const pending = deferred<unknown>();
    bridge.handle("cms_fetch", () => pending.promise as never);
    const shown = render(<Host id={9} />);
    shown.unmount();
    await act(async () => pending.resolve({ html: "<b>late</b>" }));
    expect(itemTooltipCache.has("9")).toBe(false);
  });
});

describe("the tooltip's HTML, which no pointer can scroll", () => {
  const sheets: HTMLStyleElement[] = [];
  const addSheet = (css: string) => {
    const sheet = document.createElement("style");
    sheet.textContent = css;
    document.head.append(sheet);
    sheets.push(sheet);
  };
  beforeEach(() => {
    // The built page carries Tailwind's base style before its own.
    addSheet(baseStyles);
    addSheet(styles);
  });
  afterEach(() => sheets.splice(0).forEach((sheet) => sheet.remove()));

  it.each([
    ["its box clips what is wider", ".server-html", { "overflow-x": "clip", "overflow-y": "clip" }],
    ["a long preformatted line is clipped", "pre", { "overflow-x": "clip", "overflow-y": "clip" }],
    ["a picture keeps the height its HTML gives it", "img[height]", { height: "16px", "max-width": "100%" }],
  ])("%s", async (_name, selector, expected) => {
    bridge.handle(
      "cms_fetch",
      () => ({ html: `<pre>${"x".repeat(500)}</pre><img src="gem.png" height="16">` }) as never,
    );
    render(<Host id={60} />);
    await act(async () => {});
    const element = screen.getByTestId("item-tooltip").querySelector(selector);
    expect(element).not.toBeNull();
    const style = getComputedStyle(element as Element);
    const shown = Object.fromEntries(
      Object.keys(expected).map((property) => [property, style.getPropertyValue(property)]),
    );
    expect(shown).toEqual(expected);
  });
});
