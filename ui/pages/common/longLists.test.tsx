// A list of 5,000 entries draws only the entries near the visible part, the first of them first.

import { render, screen, waitFor } from "@testing-library/react";
import type { ReactElement } from "react";
import { MemoryRouter, Route, Routes } from "react-router-dom";
import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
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
