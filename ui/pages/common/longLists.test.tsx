// A list of 5,000 entries draws only the entries near the visible part, the first of them first.

import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactElement } from "react";
import { MemoryRouter, Route, Routes } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { CollectionsTab } from "../armory/tabs/CollectionsTab";
import { DungeonsRaidsTab } from "../armory/tabs/DungeonsRaidsTab";
import ChangelogPage from "../changelog/ChangelogPage";
import CharactersPage from "../characters/CharactersPage";
import { TopGuildsWidget } from "../home/widgets/TopGuildsWidget";
import MythicPlusBoard from "../leaderboards/MythicPlusBoard";
import PvpBoard from "../leaderboards/PvpBoard";
import PulsePage from "../pulse/PulsePage";
import ShopPage from "../shop/ShopPage";

const COUNT = 5000;
const many = <T,>(make: (i: number) => T): T[] => Array.from({ length: COUNT }, (_, i) => make(i));

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

function serve(path: string, reply: unknown) {
  bridge.handle("cms_fetch", (args) =>
    args.path === path ? (reply as never) : (Promise.reject("CMS returned 404: not here") as never),
  );
}

function show(element: ReactElement, at = "/") {
  render(
    <MemoryRouter initialEntries={[at]}>
      <Routes>
        <Route path="*" element={element} />
      </Routes>
    </MemoryRouter>,
  );
}

const API = "/launcher_api";
const member = (i: number) => ({ guid: i, name: `Member ${i}`, className: "Mage", classId: 8 });

// Each list: what the page asks for and gets, how to show it, what marks an entry, the first entry's text.
const LISTS: [
  name: string,
  path: string | null,
  reply: unknown,
  element: ReactElement,
  at: string,
  entry: RegExp,
  first: string,
][] = [
  [
    "Mythic+ runs",
    `${API}/mythic/leaderboard`,
    {
      runs: many((i) => ({
        guid: i,
        mapId: 1,
        dungeon: `Run ${i}`,
        keyLevel: 10,
        timer: "30:00",
        inTime: true,
        score: 1,
        members: [member(i)],
      })),
    },
    <MythicPlusBoard />,
    "/",
    /^run-row$/,
    "Run 0",
  ],
  [
    "Mythic+ dungeons",
    `${API}/mythic/dungeons`,
    { dungeons: many((i) => ({ mapId: i, name: `Dungeon ${i}`, timeLimitSec: 1800 })) },
    <MythicPlusBoard />,
    "/?tab=dungeons",
    /^dungeon-card$/,
    "Dungeon 0",
  ],
  [
    "changelog",
    `${API}/changelog`,
    {
      changelog: many((i) => ({
        id: i,
        version: "1",
        title: `Patch ${i}`,
        category: "system",
        date: "today",
        content: "<p>x</p>",
      })),
    },
    <ChangelogPage />,
    "/",
    /^changelog-entry$/,
    "Patch 0",
  ],
  [
    "armory raids tab",
    null,
    null,
    <DungeonsRaidsTab
      mythicPlus={{ allTimeHighest: 0, totalRuns: 0, history: [] }}
      raidProgress={many((i) => ({ raidName: `Raid ${i}`, normalKills: 1, heroicKills: 0, totalBosses: 8 }))}
    />,
    "/",
    /^raid-card$/,
    "Raid 0",
  ],
  [
    "characters",
    `${API}/account/characters`,
    {
      characters: many((i) => ({
        id: i,
        name: `Hero ${i}`,
        level: 85,
        race: "Human",
        className: "Mage",
        faction: "Alliance",
        online: false,
        realm: "Ashmoor",
        lastPlayed: "2026-12-01",
      })),
    },
    <CharactersPage />,
    "/",
    /^character-card-/,
    "Hero 0",
  ],
  [
    "PvP",
    `${API}/arena/2v2/leaderboard`,
    {
      teams: many((i) => ({
        teamId: i,
        name: `Team ${i}`,
        rating: 1500,
        seasonWins: 1,
        seasonGames: 2,
        winRate: 50,
        members: [member(i)],
      })),
    },
    <PvpBoard />,
    "/",
    /^team-row$/,
    "Team 0",
  ],
  [
    "shop",
    `${API}/shop`,
    {
      categories: [],
      items: many((i) => ({ id: i, name: `Ware ${i}`, priceVp: 1, priceDp: 0, categoryId: 1, itemEntry: null })),
    },
    <ShopPage />,
    "/",
    /^shop-item-\d+$/,
    "Ware 0",
  ],
  [
    "live feed",
    `${API}/pulse`,
    { events: many((i) => ({ kind: "boss_kill", boss: `Boss ${i}`, at: new Date().toISOString() })) },
    <PulsePage />,
    "/",
    /^pulse-row$/,
    "Boss 0",
  ],
  [
    "top guilds",
    `${API}/top-guilds`,
    { guilds: many((i) => ({ guildId: i, name: `Guild ${i}`, level: 25 })) },
    <TopGuildsWidget />,
    "/",
    /^guild-line$/,
    "Guild 0",
  ],
];

describe("a list of 5,000 entries draws only what can be seen", () => {
  it.each(LISTS)("%s", async (_name, path, reply, element, at, entry, first) => {
    if (path) serve(path, reply);
    show(element, at);
    const drawn = await waitFor(() => {
      const found = screen.getAllByTestId(entry);
      expect(found.length).toBeGreaterThan(0);
      return found;
    });
    expect(drawn.length).toBeLessThan(100);
    expect(drawn[0].textContent).toContain(first);
    expect(drawn[1].textContent).toContain(first.replace(/0$/, "1"));
  });
});

/**
 * The collections tab with 5,000 mounts in a box 640 px high that scrolls, laid out as the window
 * would: the tiles' row is 632 px wide (ten 56 px tiles 8 px apart), so line n holds mounts 10n to
 * 10n + 9, one line every 64 px.
 */
function collectionsInABox() {
  const held: { box: HTMLElement | null } = { box: null };
  const isBox = (el: Element) => el === held.box;
  vi.spyOn(Element.prototype, "scrollHeight", "get").mockImplementation(function (this: Element) {
    return isBox(this) ? 500 * 64 : 0;
  });
  vi.spyOn(Element.prototype, "clientHeight", "get").mockImplementation(function (this: Element) {
    return isBox(this) ? 640 : 0;
  });
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    return isBox(this) ? new DOMRect(0, 0, 632, 640) : new DOMRect(0, -(held.box?.scrollTop ?? 0), 632, 0);
  });
  const mounts = many((i) => ({ spellId: i, name: `Mount ${i}`, icon: "" }));
  render(
    <div ref={(el) => void (held.box = el)} style={{ overflowY: "auto" }}>
      <CollectionsTab collections={{ mounts, companions: [] }} />
    </div>,
  );
  return { box: held.box!, mounts };
}

describe("the armory's collections tab with 5,000 mounts", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("draws the tiles near the visible part, before and after a scroll", () => {
    const { box, mounts } = collectionsInABox();
    const names = () => screen.getAllByTestId("collection-tile").map((tile) => tile.title);
    expect(names().length).toBeLessThan(500);
    expect(names().slice(0, 11)).toEqual(mounts.slice(0, 11).map((m) => m.name));

    box.scrollTop = 300 * 64;
    fireEvent.scroll(box);
    const after = names();
    expect(after.length).toBeLessThan(500);
    expect(after).not.toContain("Mount 0");
    const at = after.indexOf("Mount 3000");
    expect(after.slice(at, at + 11)).toEqual(mounts.slice(3000, 3011).map((m) => m.name));
    const line = screen.getByTitle("Mount 3000").parentElement!;
    expect([...line.children].map((tile) => (tile as HTMLElement).title)).toEqual(
      mounts.slice(3000, 3010).map((m) => m.name),
    );
  });
});

describe("a long list keeps the entry that holds the focus", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("drawn, with its neighbours and the room of the entries between, while it is scrolled away", () => {
    const { box } = collectionsInABox();
    const tile = screen.getByTitle("Mount 15");
    act(() => tile.focus());

    box.scrollTop = 300 * 64;
    act(() => void fireEvent.scroll(box));
    expect(screen.getByTitle("Mount 3000")).toBeTruthy();
    expect(document.activeElement).toBe(tile);
    expect(tile.isConnected).toBe(true);
    // Its line's neighbours stay too, so that Tab goes on from it.
    expect(screen.getByTitle("Mount 5")).toBeTruthy();
    expect(screen.getByTitle("Mount 25")).toBeTruthy();
    // Lines 0 to 2 stand at 0, 64 and 128 px (the last ends at 184, its gap at 192); an empty
    // element, with the gap after it, holds the room of the lines up to the first one drawn near
    // the view, which stands where it would.
    const lines = [...tile.parentElement!.parentElement!.children] as HTMLElement[];
    const room = lines[3];
    expect(room.dataset.index).toBeUndefined();
    const next = Number(lines[4].dataset.index);
    expect(next).toBeGreaterThan(250);
    expect(3 * 64 + parseFloat(room.style.height) + 8).toBe(next * 64);
  });
});
