// Replies the web site gets slightly wrong (a value left out, a number as text, a record where a
// number goes) as the pages show them: the value, the page's fallback or nothing, never the
// words "undefined", "NaN" or "[object Object]".

import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { useAuthStore } from "../stores/auth";
import { renderApp, renderPage } from "../test/render";
import AdminPage from "./admin/AdminPage";
import ArmoryPage from "./armory/ArmoryPage";
import { PointsPill } from "./frame/Pills";
import PulsePage from "./pulse/PulsePage";
import SettingsPage from "./settings/SettingsPage";
import TransmogPage from "./transmog/TransmogPage";
import VotePage from "./vote/VotePage";

let bridge: FakeBridge;
let routes: Record<string, unknown>;
beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  bridge = installFakeBridge();
  routes = {};
  bridge.serveSite(routes);
});

afterEach(() => {
  vi.restoreAllMocks();
});

const settle = () => act(async () => {});

function expectNoStrayWords() {
  // A dictionary placeholder ({points}) left unfilled counts as stray as well.
  expect(document.body.textContent).not.toMatch(/undefined|NaN|\[object Object\]|\{\w+\}/);
}

describe("values the site leaves out or sends oddly", () => {
  it("the header's points pill waits for numbers, and reads numbers sent as text", async () => {
    routes["/launcher_api/account/points"] = { vote_points: { n: 1 } };
    const { unmount } = render(<PointsPill />);
    await settle();
    expect(screen.queryByTestId("points-pill")).toBeNull();
    unmount();
    routes["/launcher_api/account/points"] = { vote_points: "140", donation_points: "5" };
    render(<PointsPill />);
    await settle();
    expect(screen.getByTestId("points-pill").textContent).toBe("140VP·5DP");
  });

  it("a transmog item without level or type has no such line; a source without zone no brackets", async () => {
    routes["/launcher_api/account/wishlist"] = { items: [null, { id: 7, name: "Helm", quality: 4 }] };
    routes["/launcher_api/items/7/sources"] = { sources: [{ type: "Drop", name: "Ragnaros", dropChance: "12.5" }] };
    renderPage(<TransmogPage />, "/transmog");
    await settle();
    expect(screen.getByTestId("item-name").textContent).toBe("Helm");
    fireEvent.click(screen.getByText("Where?"));
    await settle();
    expect(document.body.textContent).toContain("Drop · Ragnaros · 12.5%");
    expectNoStrayWords();
  });

  it("a new guild whose member count is no number shows no count", async () => {
    routes["/launcher_api/pulse"] = {
      events: [{ kind: "guild_created", guild: "Ironclad", at: "2026-12-01T00:00:00Z", memberCount: {}, level: "3" }],
    };
    renderPage(<PulsePage />, "/pulse");
    await settle();
    expect(screen.getByTestId("pulse-second").textContent).toBe("Lv 3");
    expectNoStrayWords();
  });

  it("a vote whose points are no number reads +0", async () => {
    routes["/launcher_api/vote-sites"] = {
      sites: [{ id: 1, name: "TopSite", url: "https://vote.example", pointsReward: "5", cooldownHours: "12" }],
    };
    routes["/launcher_api/account/points"] = { vote_points: "140", donation_points: 0, total_votes: "9" };
    routes["/launcher_api/vote/1/record"] = { ok: true, pointsAwarded: { n: 5 } };
    renderPage(<VotePage />, "/vote");
    await settle();
    expect(screen.getByTestId("stat-vp-value").textContent).toBe("140");
    expect(document.body.textContent).toContain("+5 points · 12h cooldown");
    await act(async () => fireEvent.click(screen.getByText("Vote")));
    expect(screen.getByTestId("vote-success").textContent).toBe("+0 vote points.");
    expectNoStrayWords();
  });

  it("an armory sheet with its numbers as text: level, race, class, slots, and online false", async () => {
    routes["/launcher_api/armory/Ayla"] = {
      character: { name: "Ayla", level: "85", race: "4", class: "11", gender: "1", online: "false" },
      equipment: [{ slot: "0", itemEntry: "5", name: "Helm", quality: "4" }, null],
    };
    routes["/launcher_api/items/5"] = { iconUrl: { url: "x" } };
    render(
      <MemoryRouter initialEntries={["/armory/Ayla"]}>
        <Routes>
          <Route path="/armory/:name" element={<ArmoryPage />} />
        </Routes>
      </MemoryRouter>,
    );
    await settle();
    expect(screen.getByText("LEVEL 85")).toBeTruthy();
    expect(screen.getByTestId("armory-race").textContent).toBe("Night Elf");
    expect(screen.getByTestId("armory-faction").textContent).toBe("Alliance");
    expect(screen.getByTestId("armory-class").getAttribute("alt")).toBe("Druid");
    expect(screen.queryByTestId("armory-online")).toBeNull();
    expect(screen.getByTestId("slot-0").getAttribute("aria-label")).toBe("Head: Helm");
    expectNoStrayWords();
  });

  it("a session without an address or a readable date keeps its browser line and shows a dash", async () => {
    routes["/launcher_api/account/sessions"] = {
      sessions: [null, { id: 1, ip: { v4: "10.0.0.7" }, ua: "Brisvale/0.1", createdAt: { at: "today" } }],
    };
    renderPage(<SettingsPage />, "/settings");
    await settle();
    expect(screen.getByTestId("session-list").children).toHaveLength(1);
    expect(screen.getByTestId("session-list").textContent).toBe("Brisvale/0.1—");
    expectNoStrayWords();
  });

  it("an administrator setting without a key is left out; a number value shows as its text", async () => {
    routes["/launcher_api/admin/me"] = { isAdmin: true };
    routes["/launcher_api/admin/settings"] = {
      settings: [
        { value: "orphan", label: "No key", category: "game" },
        { key: "max_level", value: 85, type: "number", label: { en: "Max level" }, category: "game" },
      ],
    };
    renderPage(<AdminPage />, "/admin");
    await settle();
    await settle();
    expect(screen.getAllByTestId("admin-title").map((n) => n.textContent)).toEqual(["max_level"]);
    expect((screen.getByTestId("admin-edit-max_level") as HTMLInputElement).value).toBe("85");
    expectNoStrayWords();
  });
});

/** Every field any page reads, each sent as a record where a text, number, flag or list goes. */
const FIELDS = (
  "id title date body imageUrl pinned tag author online realm population uptimeHours factionBalance name " +
  "realmName version tagline realmlist enabled category content url pointsReward cooldownHours description " +
  "priceVp priceDp categoryId itemEntry deliverable requiresScript requireOffline username displayName has2fa " +
  "level race className gender faction guild lastPlayed character stats maxPower iconUrl html quality ilvl type " +
  "zone dropChance active_ids active_names start_time guid mapId dungeon keyLevel timer inTime score members " +
  "season timeLimitSec vote_points donation_points total_votes ok pointsAwarded error nextVoteMs raid tier patch " +
  "bosses killed firstKillGuild firstKillDate currentPatch kind boss difficulty at memberCount teamId rating " +
  "seasonWins seasonGames winRate guildId isAdmin slot value max raidName image normalKills heroicKills " +
  "totalBosses mythicPlus collections mounts companions spellId icon reputations standingName standingColor " +
  "expansion expansionLabel classId mapName bestKeyLevel bestScore bestTimeMs timeLimitMs totalRating " +
  "allTimeHighest totalRuns history week highestKey runs ip ua createdAt key label"
).split(" ");
const LISTS =
  "news events guilds expansions characters changelog sites categories items sources runs dungeons raids teams equipment professions raidProgress sessions settings".split(
    " ",
  );

function oddReply(): Record<string, unknown> {
  const entry: Record<string, unknown> = Object.fromEntries(FIELDS.map((f) => [f, { en: "Hello", de: "Hallo" }]));
  const reply: Record<string, unknown> = { ...entry };
  for (const list of LISTS) reply[list] = [null, entry, "x"];
  return reply;
}

describe("every page with a reply whose every field is a record", () => {
  it.each([
    "/home",
    "/characters",
    "/armory/Ayla",
    "/leaderboards/mythicplus",
    "/leaderboards/mythicplus?tab=affixes",
    "/leaderboards/mythicplus?tab=dungeons",
    "/leaderboards/pvp",
    "/leaderboards/raids",
    "/transmog",
    "/shop",
    "/vote",
    "/changelog",
    "/pulse",
    "/settings",
    "/admin",
  ])("%s draws without a render error and without stray words", async (path) => {
    // The administration page shows its settings only to an administrator.
    const reply = { ...oddReply(), ...(path === "/admin" ? { isAdmin: true } : {}) };
    bridge.handle("cms_fetch", () => reply as never);
    bridge.handle("auth_has_token", () => true);
    useAuthStore.getState().setAuthed({ username: "ayla", displayName: "Ayla" });
    renderApp(path);
    // The page's own chunk loads lazily; its replies settle after it is drawn.
    await waitFor(() => expect(document.querySelector("main")?.textContent ?? "…").not.toBe("…"), { timeout: 5000 });
    for (let i = 0; i < 5; i++) await settle();
    expect(document.querySelector("[data-render-error]")).toBeNull();
    expect(screen.getByTestId("location").textContent).toBe(path.split("?")[0]);
    expectNoStrayWords();
  });
});
