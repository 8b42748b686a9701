import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { beforeEach, describe, expect, it } from "vitest";
import { deferred, installFakeBridge, type Deferred, type FakeBridge } from "../../test/fakeBridge";
import { ItemIcon } from "./ItemIcon";
import { qualityNameColor, qualityRingColor } from "./quality";
import TransmogPage, { sourceLine } from "./TransmogPage";
import type { ItemSummary } from "./types";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

const item = (id: number, name: string, quality = 4): ItemSummary => ({
  id,
  name,
  quality,
  ilvl: 397,
  type: "Plate Chest",
  iconUrl: `http://127.0.0.1:9/${id}.png`,
});
const TIER = item(78689, "Breastplate of Radiant Glory");
const SWORD = item(77191, "Blade of the Eternal Dragon", 5);

interface Site {
  wishlist: ItemSummary[];
  searches: Map<string, Deferred<unknown> | unknown>;
  sources: Record<number, unknown>;
  failing: Set<string>;
  /** Answers of the next wishlist loads, in order (an empty queue answers with `wishlist`). */
  wishlistLoads: Deferred<unknown>[];
}

function fixture(): Site {
  const s: Site = { wishlist: [], searches: new Map(), sources: {}, failing: new Set(), wishlistLoads: [] };
  bridge.handle("cms_fetch", (args) => {
    const path = String(args.path);
    const key = `${args.method} ${path.split("?")[0]}`;
    if (s.failing.has(key)) return Promise.reject(`CMS returned 500: ${key} failed`) as never;
    if (key === "GET /launcher_api/account/wishlist")
      return (s.wishlistLoads.shift()?.promise ?? { items: [...s.wishlist] }) as never;
    if (key === "POST /launcher_api/account/wishlist") {
      const id = (args.body as { itemId: number }).itemId;
      s.wishlist.push([TIER, SWORD].find((i) => i.id === id)!);
      return { ok: true } as never;
    }
    if (key === "POST /launcher_api/account/wishlist/remove") {
      const id = (args.body as { itemId: number }).itemId;
      s.wishlist = s.wishlist.filter((i) => i.id !== id);
      return { ok: true } as never;
    }
    if (key === "GET /launcher_api/items/search") {
      const q = new URLSearchParams(path.split("?")[1]).get("q")!;
      const answer = s.searches.get(q) ?? { items: [] };
      return ((answer as Deferred<unknown>).promise ?? answer) as never;
    }
    const sources = /^GET \/launcher_api\/items\/(\d+)\/sources$/.exec(key);
    if (sources) {
      const answer = s.sources[Number(sources[1])] ?? { sources: [] };
      return ((answer as Deferred<unknown>).promise ?? answer) as never;
    }
    return Promise.reject(`CMS returned 404: ${key}`) as never;
  });
  return s;
}

async function settle() {
  await act(async () => {
    for (let i = 0; i < 8; i++) await Promise.resolve();
  });
}

async function show() {
  render(
    <MemoryRouter>
      <TransmogPage />
    </MemoryRouter>,
  );
  await settle();
}

const typeText = async (text: string) => {
  fireEvent.change(screen.getByTestId("transmog-search"), { target: { value: text } });
  await settle();
};
const searchPaths = () => bridge.fetchedPaths().filter((path) => path.startsWith("/launcher_api/items/search"));
const removePaths = () => bridge.fetchedPaths().filter((path) => path === "/launcher_api/account/wishlist/remove");

describe("quality colours", () => {
  it.each([
    [0, "oklch(55.6% 0 0)", "oklch(70.8% 0 0)"],
    [1, "oklch(87% 0 0)", "oklch(92.2% 0 0)"],
    [4, "oklch(74% 0.238 322.16)", "oklch(74% 0.238 322.16)"],
    [7, "oklch(87.9% 0.169 91.605)", "oklch(87.9% 0.169 91.605)"],
    [9, "oklch(37.1% 0 0)", undefined],
  ])("quality %s", (quality, ring, name) => {
    expect(qualityRingColor(quality)).toBe(ring);
    expect(qualityNameColor(quality)).toBe(name);
  });
});

describe("sourceLine", () => {
  it.each([
    [
      { type: "Drop", name: "Deathwing", zone: "Dragon Soul", dropChance: 12.5 },
      "Drop · Deathwing (Dragon Soul) · 12.5%",
    ],
    [
      { type: "Vendor", name: "Faldren Tillsdale", zone: "Stormwind", dropChance: 0 },
      "Vendor · Faldren Tillsdale (Stormwind)",
    ],
    [
      { type: "Quest", name: "The Hour of Twilight", zone: "Hour of Twilight" },
      "Quest · The Hour of Twilight (Hour of Twilight)",
    ],
  ])("%o", (source, text) => {
    expect(sourceLine(source)).toBe(text);
  });
});

describe("ItemIcon", () => {
  it("shows the initial for good once the picture fails", () => {
    render(<ItemIcon item={{ ...item(1, "  radiant helm", 9) }} />);
    fireEvent.error(screen.getByTestId("item-icon").querySelector("img")!);
    expect(screen.getByTestId("item-icon").textContent).toBe("R");
    expect(screen.getByTestId("item-icon").querySelector("img")).toBeNull();
  });

  it("shows the initial without a picture address", () => {
    render(<ItemIcon item={{ ...item(1, "dagger"), iconUrl: "" }} size={48} />);
    expect(screen.getByTestId("item-icon").textContent).toBe("D");
    expect(screen.getByTestId("item-icon").style.width).toBe("48px");
  });
});

describe("TransmogPage search", () => {
  it.each([
    ["a", null],
    [" a ", null],
    ["ab", "/launcher_api/items/search?q=ab"],
    [" ab", "/launcher_api/items/search?q=%20ab"],
    ["sword & board", "/launcher_api/items/search?q=sword%20%26%20board"],
    ["Schwert ä", "/launcher_api/items/search?q=Schwert%20%C3%A4"],
  ])("typing %j requests %j", async (text, path) => {
    fixture();
    await show();
    await typeText(text);
    expect(searchPaths()).toEqual(path === null ? [] : [path]);
  });

  it("one result reads '1 result'; going back to one character empties the results at once", async () => {
    const s = fixture();
    s.searches.set("bre", { items: [TIER] });
    await show();
    await typeText("bre");
    expect(screen.getByTestId("results-count").textContent).toBe("1 result");
    await typeText("b");
    expect(screen.queryByTestId("search-results")).toBeNull();
    expect(searchPaths()).toHaveLength(1);
  });

  it("a search without results shows nothing under the field", async () => {
    fixture();
    await show();
    await typeText("zzz");
    expect(screen.queryByTestId("search-results")).toBeNull();
    expect(screen.queryByText("Searching…")).toBeNull();
  });

  it("a slow earlier reply never replaces the results of a later search", async () => {
    const s = fixture();
    const slow = deferred<unknown>();
    s.searches.set("bl", slow);
    s.searches.set("bla", { items: [SWORD] });
    await show();
    await typeText("bl");
    expect(screen.getByText("Searching…")).toBeTruthy();
    await typeText("bla");
    expect(screen.getAllByTestId("result-row")).toHaveLength(1);
    await act(async () => slow.resolve({ items: [TIER, SWORD] }));
    await settle();
    expect(screen.getAllByTestId("result-row")).toHaveLength(1);
    expect(screen.getByTestId("result-row").textContent).toContain("Blade of the Eternal Dragon");
    expect(screen.queryByText("Searching…")).toBeNull();
  });

  it("a late reply after the text went short or was cleared brings nothing back", async () => {
    const s = fixture();
    const slow = deferred<unknown>();
    s.searches.set("bla", slow);
    await show();
    await typeText("bla");
    fireEvent.click(screen.getByLabelText("Clear search"));
    await act(async () => slow.resolve({ items: [SWORD] }));
    await settle();
    expect(screen.queryByTestId("search-results")).toBeNull();
    expect((screen.getByTestId("transmog-search") as HTMLInputElement).value).toBe("");
  });

  it("Close empties the text and the results without a request", async () => {
    const s = fixture();
    s.searches.set("blade", { items: [SWORD, TIER] });
    await show();
    await typeText("blade");
    expect(screen.getByTestId("results-count").textContent).toBe("2 results");
    fireEvent.click(within(screen.getByTestId("search-results")).getByText("Close"));
    expect(screen.queryByTestId("search-results")).toBeNull();
    expect(screen.queryByLabelText("Clear search")).toBeNull();
    expect(searchPaths()).toHaveLength(1);
  });

  it.each([
    ["its ✕", () => screen.getByLabelText("Clear search")],
    ["Close", () => within(screen.getByTestId("search-results")).getByText("Close")],
  ])("clearing the search by Enter on %s hands the focus to the search field", async (_row, find) => {
    const s = fixture();
    s.searches.set("blade", { items: [SWORD, TIER] });
    await show();
    await typeText("blade");
    const pressed = find();
    pressed.focus();
    fireEvent.keyDown(pressed, { key: "Enter" });
    fireEvent.click(pressed, { detail: 0 });
    await settle();
    expect(pressed.isConnected).toBe(false);
    expect(document.activeElement).toBe(screen.getByTestId("transmog-search"));
  });

  it.each<[string, number, number, string]>([
    // [row, items on the wishlist, the item removed (its index), where the focus lands]
    ["an item in the middle: the row that took its place", 3, 1, "Item 3"],
    ["the last item: the row before it, now the last", 3, 2, "Item 2"],
    ["the only item: the empty list", 1, 0, "the list"],
  ])("Remove by Enter on %s takes the focus, which no key presses", async (_row, many, removed, lands) => {
    const s = fixture();
    s.wishlist = Array.from({ length: many }, (_, i) => item(1000 + i, `Item ${i + 1}`));
    await show();
    const rows = () => screen.queryAllByTestId("wishlist-item");
    const pressed = within(rows()[removed]).getByTestId("wishlist-remove");
    pressed.focus();
    fireEvent.keyDown(pressed, { key: "Enter" });
    fireEvent.click(pressed, { detail: 0 });
    // Pending until the list is back: a second Enter removes nothing.
    fireEvent.keyDown(pressed, { key: "Enter" });
    fireEvent.click(pressed, { detail: 0 });
    await settle();
    expect(removePaths()).toHaveLength(1);
    expect(rows()).toHaveLength(many - 1);
    const focused = document.activeElement as HTMLElement;
    if (lands === "the list") expect(focused).toBe(screen.getByTestId("wishlist-empty"));
    else {
      expect(focused.getAttribute("data-testid")).toBe("wishlist-item");
      expect(within(focused).getByTestId("item-name").textContent).toBe(lands);
    }
    expect(focused.matches("button, a, input, select, textarea")).toBe(false);
  });

  it("a failure shows the red panel until the next change of the text", async () => {
    const s = fixture();
    s.failing.add("GET /launcher_api/items/search");
    await show();
    await typeText("bl");
    expect(screen.getByTestId("transmog-error").textContent).toBe(
      "CMS returned 500: GET /launcher_api/items/search failed",
    );
    await typeText("b");
    expect(screen.queryByTestId("transmog-error")).toBeNull();
  });
});

describe("TransmogPage wishlist", () => {
  it("adds then removes an item, reloading the list each time", async () => {
    const s = fixture();
    s.searches.set("radiant", { items: [TIER] });
    await show();
    expect(screen.getByTestId("wishlist-heading").textContent).toBe("On your wishlist (0)");
    expect(screen.getByText("Nothing tracked yet. Search above to add items.")).toBeTruthy();
    await typeText("radiant");
    fireEvent.click(screen.getByText("+ Add"));
    await settle();
    expect(screen.getByTestId("wishlist-heading").textContent).toBe("On your wishlist (1)");
    const card = screen.getByTestId("wishlist-item");
    expect(within(card).getByTestId("item-name").textContent).toBe("Breastplate of Radiant Glory");
    expect(within(card).getByTestId("item-name").style.color).toMatch(/^oklch\((74%|0\.74) 0\.238 322\.16\)$/);
    expect(card.textContent).toContain("iLvl 397 · Plate Chest");
    fireEvent.click(within(card).getByText("Remove"));
    await settle();
    expect(screen.queryByTestId("wishlist-item")).toBeNull();
    const calls = bridge
      .callsOf("cms_fetch")
      .map((c) => `${c.args.method} ${c.args.path} ${JSON.stringify(c.args.body)}`);
    expect(calls.filter((c) => !c.includes("search"))).toEqual([
      "GET /launcher_api/account/wishlist null",
      'POST /launcher_api/account/wishlist {"itemId":78689}',
      "GET /launcher_api/account/wishlist null",
      'POST /launcher_api/account/wishlist/remove {"itemId":78689}',
      "GET /launcher_api/account/wishlist null",
    ]);
  });

  it("a failed add shows its text and reloads nothing", async () => {
    const s = fixture();
    s.searches.set("radiant", { items: [TIER] });
    s.failing.add("POST /launcher_api/account/wishlist");
    await show();
    await typeText("radiant");
    fireEvent.click(screen.getByText("+ Add"));
    await settle();
    expect(screen.getByTestId("transmog-error").textContent).toContain("POST /launcher_api/account/wishlist failed");
    expect(
      bridge
        .callsOf("cms_fetch")
        .filter((c) => c.args.path === "/launcher_api/account/wishlist" && c.args.method === "GET"),
    ).toHaveLength(1);
  });

  it("Where? opens and closes one item's sources with a single request; another item shows its own only", async () => {
    const s = fixture();
    s.wishlist = [TIER, SWORD];
    s.sources[TIER.id] = { sources: [{ type: "Drop", name: "Deathwing", zone: "Dragon Soul", dropChance: 12.5 }] };
    s.sources[SWORD.id] = { sources: [] };
    await show();
    const [tier, sword] = screen.getAllByTestId("wishlist-item");
    fireEvent.click(within(tier).getByText("Where?"));
    await settle();
    expect(within(tier).getByTestId("source-line").textContent).toBe("Drop · Deathwing (Dragon Soul) · 12.5%");
    fireEvent.click(within(tier).getByText("Where?"));
    await settle();
    expect(screen.queryByTestId("item-sources")).toBeNull();
    const sourceCalls = () => bridge.fetchedPaths().filter((path) => path.endsWith("/sources"));
    expect(sourceCalls()).toEqual(["/launcher_api/items/78689/sources"]);
    fireEvent.click(within(tier).getByText("Where?"));
    await settle();
    fireEvent.click(within(sword).getByText("Where?"));
    await settle();
    expect(screen.getAllByTestId("item-sources")).toHaveLength(1);
    expect(within(sword).getByTestId("item-sources").textContent).toBe("No known sources.");
    expect(sourceCalls()).toEqual([
      "/launcher_api/items/78689/sources",
      "/launcher_api/items/78689/sources",
      "/launcher_api/items/77191/sources",
    ]);
  });

  it("a failed sources request keeps the open sources as they were", async () => {
    const s = fixture();
    s.wishlist = [TIER, SWORD];
    s.sources[TIER.id] = { sources: [{ type: "Drop", name: "Deathwing", zone: "Dragon Soul" }] };
    await show();
    const [tier, sword] = screen.getAllByTestId("wishlist-item");
    fireEvent.click(within(tier).getByText("Where?"));
    await settle();
    s.failing.add(`GET /launcher_api/items/${SWORD.id}/sources`);
    fireEvent.click(within(sword).getByText("Where?"));
    await settle();
    expect(within(tier).getByTestId("source-line").textContent).toBe("Drop · Deathwing (Dragon Soul)");
    expect(screen.getByTestId("transmog-error")).toBeTruthy();
  });
  it("of two overlapping wishlist loads the later one wins, whichever answers last", async () => {
    const s = fixture();
    s.searches.set("radiant", { items: [TIER, SWORD] });
    await show();
    await typeText("radiant");
    const [older, newer] = [deferred<unknown>(), deferred<unknown>()];
    s.wishlistLoads.push(older, newer);
    const [addTier, addSword] = screen.getAllByText("+ Add");
    fireEvent.click(addTier);
    fireEvent.click(addSword);
    await settle();
    await act(async () => newer.resolve({ items: [TIER, SWORD] }));
    await act(async () => older.resolve({ items: [TIER] }));
    expect(screen.getAllByTestId("wishlist-item")).toHaveLength(2);
    expect(screen.getByTestId("wishlist-heading").textContent).toBe("On your wishlist (2)");
  });

  it.each([
    [
      "answers",
      (d: Deferred<unknown>) => d.resolve({ sources: [{ type: "Drop", name: "Deathwing", zone: "Dragon Soul" }] }),
    ],
    ["fails", (d: Deferred<unknown>) => d.reject("CMS returned 500: slow")],
  ])("a slow Where? that %s after another item's sources opened changes nothing", async (_n, answer) => {
    const s = fixture();
    s.wishlist = [TIER, SWORD];
    const slow = deferred<unknown>();
    s.sources[TIER.id] = slow;
    s.sources[SWORD.id] = { sources: [{ type: "Vendor", name: "Ayla", zone: "Stormwind" }] };
    await show();
    const [tier, sword] = screen.getAllByTestId("wishlist-item");
    fireEvent.click(within(tier).getByText("Where?"));
    fireEvent.click(within(sword).getByText("Where?"));
    await settle();
    await act(async () => answer(slow));
    expect(screen.getAllByTestId("item-sources")).toHaveLength(1);
    expect(within(sword).getByTestId("source-line").textContent).toBe("Vendor · Ayla (Stormwind)");
    expect(screen.queryByTestId("transmog-error")).toBeNull();
  });
});
