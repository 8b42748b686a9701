import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Navigate, Route, Routes, useLocation, useNavigate } from "react-router-dom";
import { beforeEach, describe, expect, it } from "vitest";
import { appConfig } from "../../config";
import { deferred, installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import LeaderboardsPage from "./LeaderboardsPage";
import MythicPlusBoard from "./MythicPlusBoard";
import PvpBoard from "./PvpBoard";
import RaidsBoard from "./RaidsBoard";

let bridge: FakeBridge;
/** Answers cms_fetch by path (a reply, or a function of the path making one); any other is a 404. */
const site = (routes: Record<string, unknown>) => bridge.serveSite(routes);

function Where() {
  const location = useLocation();
  const navigate = useNavigate();
  return (
    <>
      <div data-testid="where">{location.pathname + location.search}</div>
      <button type="button" onClick={() => navigate(-1)}>
        back
      </button>
    </>
  );
}

function show(...entries: string[]) {
  return render(
    <MemoryRouter initialEntries={entries} initialIndex={entries.length - 1}>
      <Routes>
        <Route path="/leaderboards" element={<LeaderboardsPage />}>
          <Route path="mythicplus" element={<MythicPlusBoard />} />
          <Route path="pvp" element={<PvpBoard />} />
          <Route path="raids" element={<RaidsBoard />} />
        </Route>
        <Route path="/mythicplus" element={<Navigate to="/leaderboards/mythicplus" replace />} />
        <Route path="*" element={<div data-testid="elsewhere" />} />
      </Routes>
      <Where />
    </MemoryRouter>,
  );
}

async function settle() {
  await act(async () => {
    for (let i = 0; i < 6; i++) await Promise.resolve();
  });
}

beforeEach(() => {
  bridge = installFakeBridge();
});

const SEASON = { season: { name: "Season 1: Shattered Isles", startDate: "2026-11-02 00:00:00" } };
const DUNGEONS = {
  dungeons: [
    { mapId: 657, name: "The Vortex Pinnacle", timeLimitSec: 1805 },
    { mapId: 755, name: "Lost City of the Tol'vir", timeLimitSec: 2700 },
  ],
};
const RUNS = {
  runs: [
    {
      guid: 11,
      mapId: 657,
      dungeon: "The Vortex Pinnacle",
      keyLevel: 12,
      timer: "27:41",
      inTime: true,
      score: 212,
      members: [
        { guid: 11, name: "Kaelthys", className: "Mage", classId: 8 },
        { guid: 12, name: "Brakka", className: "", classId: 1 },
        { guid: 13, name: "Oddity", className: "Bard", classId: 42 },
      ],
    },
    {
      guid: 21,
      mapId: 755,
      dungeon: "Lost City of the Tol'vir",
      keyLevel: 9,
      timer: "46:10",
      inTime: false,
      score: 150,
    },
  ],
};
const MPLUS = {
  "/launcher_api/mythic/season": SEASON,
  "/launcher_api/mythic/affixes": { active_ids: [3, 99, 13], active_names: [null, "Mystery", null] },
  "/launcher_api/mythic/leaderboard": RUNS,
  "/launcher_api/mythic/dungeons": DUNGEONS,
};

describe("LeaderboardsPage", () => {
  it("shows three cards at /leaderboards", async () => {
    site({});
    show("/leaderboards");
    const cards = within(screen.getByTestId("lb-cards")).getAllByRole("link");
    expect(cards.map((c) => c.getAttribute("href"))).toEqual([
      "/leaderboards/mythicplus",
      "/leaderboards/pvp",
      "/leaderboards/raids",
    ]);
    expect(cards[2].textContent).toBe("LeaderboardRaid progression →");
  });

  it("shows the PvP board in their place with its tab highlighted", async () => {
    site({});
    show("/leaderboards/pvp");
    expect(screen.queryByTestId("lb-cards")).toBeNull();
    expect(screen.getByTestId("pvp-board")).toBeTruthy();
    expect(screen.getByTestId("lb-tab-pvp").getAttribute("aria-current")).toBe("page");
    expect(screen.getByTestId("lb-tab-mplus").getAttribute("aria-current")).toBeNull();
    await settle();
  });

  it("/mythicplus redirects to the Mythic+ board", async () => {
    site(MPLUS);
    show("/mythicplus");
    expect(screen.getByTestId("where").textContent).toBe("/leaderboards/mythicplus");
    expect(screen.getByTestId("mplus-board")).toBeTruthy();
    await settle();
  });
});

describe("MythicPlusBoard", () => {
  it.each([
    ["?tab=dungeons", "dungeons"],
    ["?tab=affixes", "affixes"],
    ["?tab=foo", "leaderboard"],
    ["", "leaderboard"],
  ])("the address %j selects the %s tab", async (query, tab) => {
    site(MPLUS);
    show(`/leaderboards/mythicplus${query}`);
    expect(screen.getByTestId("mplus-board").getAttribute("data-tab")).toBe(tab);
    await settle();
  });

  it("choosing tabs rewrites the query without history entries; other parameters stay", async () => {
    site(MPLUS);
    show("/home", "/leaderboards/mythicplus?tab=dungeons&from=home");
    await settle();
    fireEvent.click(screen.getByTestId("mplus-tab-affixes"));
    expect(screen.getByTestId("where").textContent).toBe("/leaderboards/mythicplus?tab=affixes&from=home");
    fireEvent.click(screen.getByTestId("mplus-tab-leaderboard"));
    expect(screen.getByTestId("where").textContent).toBe("/leaderboards/mythicplus?from=home");
    expect(screen.getByTestId("mplus-board").getAttribute("data-tab")).toBe("leaderboard");
    fireEvent.click(screen.getByText("back"));
    expect(screen.getByTestId("where").textContent).toBe("/home");
  });

  it.each<[string, string, string]>([
    ["ArrowRight", "affixes", "/leaderboards/mythicplus?tab=affixes"],
    ["End", "dungeons", "/leaderboards/mythicplus?tab=dungeons"],
    ["ArrowLeft", "dungeons", "/leaderboards/mythicplus?tab=dungeons"],
  ])(
    "%s on the chosen tab chooses the %s tab and takes the focus there; only it is a Tab stop",
    async (key, tab, where) => {
      site(MPLUS);
      show("/leaderboards/mythicplus");
      await settle();
      screen.getByTestId("mplus-tab-leaderboard").focus();
      fireEvent.keyDown(document.activeElement!, { key });
      expect(screen.getByTestId("mplus-board").getAttribute("data-tab")).toBe(tab);
      expect(screen.getByTestId("where").textContent).toBe(where);
      expect(document.activeElement).toBe(screen.getByTestId(`mplus-tab-${tab}`));
      const stops = screen.getAllByRole("tab").filter((t) => t.tabIndex === 0);
      expect(stops).toEqual([screen.getByTestId(`mplus-tab-${tab}`)]);
      expect(screen.getByRole("tabpanel").getAttribute("aria-labelledby")).toBe(stops[0].id);
    },
  );

  it("loads four requests at once and shows season, chips, filter and runs", async () => {
    const season = deferred<unknown>();
    site({ ...MPLUS, "/launcher_api/mythic/season": () => season.promise });
    show("/leaderboards/mythicplus");
    expect(bridge.fetchedPaths().sort()).toEqual([
      "/launcher_api/mythic/affixes",
      "/launcher_api/mythic/dungeons",
      "/launcher_api/mythic/leaderboard",
      "/launcher_api/mythic/season",
    ]);
    await settle();
    expect(screen.getAllByTestId("run-row")).toHaveLength(2);
    await act(async () => season.resolve(SEASON));
    expect(screen.getByTestId("mplus-season").textContent).toBe("Season 1: Shattered Isles · since 2026-11-02");

    const chips = screen.getAllByTestId("affix-chip");
    expect(chips.map((c) => c.textContent)).toEqual(["Raging", "Mystery", "Soul Surge"]);
    expect(chips[1].style.color).toBe("rgb(124, 58, 237)");
    expect(chips[1].querySelector("img")).toBeNull();
    expect(chips[0].querySelector("img")).not.toBeNull();

    const rows = screen.getAllByTestId("run-row");
    expect(rows[0].textContent).toContain("+12");
    const timers = screen.getAllByTestId("run-timer");
    expect(timers[0].textContent).toBe("27:41");
    expect(timers[0].className).toContain("emerald");
    expect(timers[1].textContent).toBe("46:10 ⌚");
    expect(timers[1].className).toContain("red");
    // The group: icon only for a known class, the leader bold, an unknown class id in grey.
    const members = within(rows[0]).getAllByTestId("group-member");
    expect(members.map((m) => m.querySelector("img") !== null)).toEqual([true, false, false]);
    expect(members[0].querySelector("span")!.className).toContain("font-bold");
    expect(members[1].querySelector("span")!.className).toContain("font-normal");
    expect(members[2].querySelector("span")!.style.color).toBe("rgb(170, 170, 170)");
    expect(members[0].getAttribute("title")).toBe("Mage");
    expect(within(rows[1]).getByText("—")).toBeTruthy();

    const filter = screen.getByTestId("dungeon-filter");
    fireEvent.click(within(filter).getByText("Lost City of the Tol'vir"));
    expect(screen.getAllByTestId("run-row").map((r) => r.textContent?.startsWith("1"))).toEqual([true]);
    expect(screen.getAllByTestId("run-row")[0].textContent).toContain("Lost City");
  });

  it("a filter with no runs shows the empty text; a failed dungeon call leaves no filter row and no error", async () => {
    site({ ...MPLUS, "/launcher_api/mythic/dungeons": () => Promise.reject("CMS returned 500: boom") });
    show("/leaderboards/mythicplus");
    await settle();
    expect(screen.queryByTestId("dungeon-filter")).toBeNull();
    expect(screen.queryByTestId("mplus-error")).toBeNull();
    fireEvent.click(screen.getByTestId("mplus-tab-dungeons"));
    expect(screen.getByText("No dungeons configured.")).toBeTruthy();
  });

  it("shows one error box with the last failure and still shows what arrived", async () => {
    const runs = deferred<unknown>();
    site({
      ...MPLUS,
      "/launcher_api/mythic/season": () => Promise.reject("CMS returned 500: season down"),
      "/launcher_api/mythic/leaderboard": () => runs.promise,
    });
    show("/leaderboards/mythicplus");
    await settle();
    expect(screen.getByTestId("mplus-error").textContent).toBe("CMS returned 500: season down");
    await act(async () => runs.reject("CMS returned 503: runs down"));
    expect(screen.getAllByTestId("mplus-error")).toHaveLength(1);
    expect(screen.getByTestId("mplus-error").textContent).toBe("CMS returned 503: runs down");
    expect(screen.getAllByTestId("affix-chip")).toHaveLength(3);
    expect(screen.getByTestId("dungeon-filter")).toBeTruthy();
    fireEvent.click(screen.getByTestId("mplus-tab-dungeons"));
    expect(screen.getByTestId("mplus-error")).toBeTruthy();
  });

  it("the dungeons tab shows map pictures and time limits", async () => {
    site(MPLUS);
    show("/leaderboards/mythicplus?tab=dungeons");
    await settle();
    const cards = screen.getAllByTestId("dungeon-card");
    expect(cards.map((c) => c.querySelector("img")?.getAttribute("src"))).toEqual([
      `${appConfig.cmsBase}/images/mythic/map/vortex%20pinnacle.jpg`,
      `${appConfig.cmsBase}/images/mythic/map/lost%20city%20of%20the%20tolvir.jpg`,
    ]);
    expect(cards[0].textContent).toContain("Time limit · 30:05");
    expect(cards[1].textContent).toContain("45:00");
    fireEvent.error(cards[0].querySelector("img")!);
    expect(cards[0].querySelector("img")).toBeNull();
    expect(cards[0].textContent).toContain("The Vortex Pinnacle");
  });

  it("the affixes tab: an unknown entry leaves its pool as the placeholder; the library opens on mid", async () => {
    site(MPLUS);
    show("/leaderboards/mythicplus?tab=affixes");
    await settle();
    expect(screen.getByTestId("pool-card-low").getAttribute("data-state")).toBe("active");
    expect(screen.getByTestId("pool-card-mid").getAttribute("data-state")).toBe("placeholder");
    expect(screen.getByTestId("pool-card-mid").textContent).toBe(
      "Waiting for the next rotation to be posted by the realm.",
    );
    expect(screen.getByTestId("pool-card-high").textContent).toContain(
      "“What the slain leave behind, you must claim.”",
    );
    const toggle = screen.getByTestId("affix-library-toggle");
    expect(toggle.textContent).toBe("View all 15 affixes▾");
    fireEvent.click(toggle);
    expect(toggle.textContent).toBe("Hide full library▾");
    expect(screen.getByTestId("library-pool-mid").getAttribute("aria-pressed")).toBe("true");
    expect(screen.getAllByTestId("library-card").map((c) => c.querySelector(".font-semibold")?.textContent)).toEqual([
      "Bursting",
      "Static Link",
      "Arcane Echo",
      "Necrotic",
      "Tidewren",
    ]);
    fireEvent.click(screen.getByTestId("library-pool-high"));
    expect(screen.getAllByTestId("library-card")).toHaveLength(5);
    expect(screen.getAllByTestId("library-card")[0].textContent).toContain("Void Rift");
    // Leaving the tab and coming back closes the library.
    fireEvent.click(screen.getByTestId("mplus-tab-leaderboard"));
    fireEvent.click(screen.getByTestId("mplus-tab-affixes"));
    expect(screen.queryByTestId("affix-library")).toBeNull();
  });
});

describe("a game icon that fails to load is hidden; what it labels stays", () => {
  const fail = (img: Element | null | undefined) =>
    act(() => {
      fireEvent.error(img!);
    });

  it("the week's affix chips", async () => {
    site(MPLUS);
    show("/leaderboards/mythicplus");
    await settle();
    const chip = screen.getAllByTestId("affix-chip")[0];
    fail(chip.querySelector("img"));
    expect(chip.querySelector("img")).toBeNull();
    expect(chip.textContent).toBe("Raging");
  });

  it("the affix icons of the rotation and the library keep their tinted square", async () => {
    site(MPLUS);
    show("/leaderboards/mythicplus?tab=affixes");
    await settle();
    const card = screen.getByTestId("pool-card-low");
    fail(card.querySelector("img"));
    expect(card.querySelector("img")).toBeNull();
    expect((within(card).getByTestId("affix-icon") as HTMLElement).style.backgroundColor).toBeTruthy();
    expect(card.textContent).toContain("Raging");
    fireEvent.click(screen.getByTestId("affix-library-toggle"));
    const libraryCard = screen.getAllByTestId("library-card")[0];
    fail(libraryCard.querySelector("img"));
    expect(libraryCard.querySelector("img")).toBeNull();
    expect(within(libraryCard).getByTestId("affix-icon")).toBeTruthy();
    expect(screen.getAllByTestId("library-card")[1].querySelector("img")).not.toBeNull();
  });

  it("the arena bracket buttons", async () => {
    site({ "/launcher_api/arena/2v2/leaderboard": { teams: [] } });
    show("/leaderboards/pvp");
    await settle();
    const bracket = screen.getByTestId("bracket-2v2");
    fail(bracket.querySelector("img"));
    expect(bracket.querySelector("img")).toBeNull();
    expect(bracket.textContent).toBe("Arena 2v2");
    expect(screen.getByTestId("bracket-3v3").querySelector("img")).not.toBeNull();
  });
});

describe("PvpBoard", () => {
  const team = (name: string) => ({
    teamId: name,
    name,
    rating: 2210,
    seasonWins: 30,
    seasonGames: 45,
    winRate: 66.7,
    members: [
      { guid: 1, name: "Vex", className: "Rogue" },
      { guid: 2, name: "Odd", className: "Bard" },
    ],
  });

  it("drops a 2v2 reply that arrives after the 3v3 one", async () => {
    const twos = deferred<unknown>();
    const threes = deferred<unknown>();
    site({
      "/launcher_api/arena/2v2/leaderboard": () => twos.promise,
      "/launcher_api/arena/3v3/leaderboard": () => threes.promise,
    });
    show("/leaderboards/pvp");
    expect(screen.getByText("Loading…")).toBeTruthy();
    fireEvent.click(screen.getByTestId("bracket-3v3"));
    await act(async () => threes.resolve({ teams: [team("Three Kings")] }));
    await act(async () => twos.resolve({ teams: [team("Two Step")] }));
    expect(screen.getAllByTestId("team-row").map((r) => r.textContent?.includes("Three Kings"))).toEqual([true]);
    expect(screen.queryByText("Loading…")).toBeNull();
  });

  it("a late failure of the earlier bracket changes nothing", async () => {
    const twos = deferred<unknown>();
    site({
      "/launcher_api/arena/2v2/leaderboard": () => twos.promise,
      "/launcher_api/arena/3v3/leaderboard": { teams: [team("Three Kings")] },
    });
    show("/leaderboards/pvp");
    fireEvent.click(screen.getByTestId("bracket-3v3"));
    await settle();
    await act(async () => twos.reject("CMS returned 500: late"));
    expect(screen.queryByTestId("pvp-error")).toBeNull();
    expect(screen.getAllByTestId("team-row")).toHaveLength(1);
  });

  it("shows record, win rate and members; a failure shows its text and another bracket clears it", async () => {
    site({
      "/launcher_api/arena/2v2/leaderboard": { teams: [team("Two Step")] },
      "/launcher_api/arena/3v3/leaderboard": () => Promise.reject("CMS returned 500: no arena"),
    });
    show("/leaderboards/pvp");
    await settle();
    expect(screen.getByTestId("team-record").textContent).toBe("30 – 15");
    expect(screen.getByTestId("team-winrate").textContent).toBe("66.7%");
    expect(screen.getByTestId("team-winrate").className).toContain("emerald");
    const row = screen.getByTestId("team-row");
    expect(within(row).getByText("Vex").style.color).toBe("rgb(255, 244, 104)");
    expect(within(row).getByText("Odd").style.color).toBe("");
    fireEvent.click(screen.getByTestId("bracket-3v3"));
    await settle();
    expect(screen.getByTestId("pvp-error").textContent).toBe("CMS returned 500: no arena");
    expect(screen.queryByTestId("teams-table")).toBeNull();
    fireEvent.click(screen.getByTestId("bracket-soloq-3v3"));
    expect(screen.queryByTestId("pvp-error")).toBeNull();
    expect(screen.getByTestId("pvp-placeholder").textContent).toContain("3v3 Solo Shuffle");
    expect(bridge.callsOf("cms_fetch")).toHaveLength(2);
  });

  it.each([
    ["as the site writes it", "55.00", "55.00%", "emerald"],
    ["as nothing when the text is empty", "", "", "neutral"],
  ])("shows the win rate %s", async (_name, winRate, shown, colour) => {
    site({ "/launcher_api/arena/2v2/leaderboard": { teams: [{ ...team("Two Step"), winRate }] } });
    show("/leaderboards/pvp");
    await settle();
    expect(screen.getByTestId("team-winrate").textContent).toBe(shown);
    expect(screen.getByTestId("team-winrate").className).toContain(colour);
  });

  it("an empty bracket says so", async () => {
    site({ "/launcher_api/arena/2v2/leaderboard": { teams: [] } });
    show("/leaderboards/pvp");
    await screen.findByText("No teams in this bracket yet.");
  });
});

describe("RaidsBoard", () => {
  const RAIDS = {
    currentPatch: "4.3",
    raids: [
      {
        raid: "Dragon Soul",
        tier: "Tier 13",
        patch: "4.3",
        bosses: [
          { name: "Morchok", killed: true, firstKillGuild: "Ironclad", firstKillDate: "2026-11-20" },
          { name: "Warlord Zon'ozz", killed: true, firstKillGuild: "Ironclad" },
          ...[
            "Yor'sahj the Unsleeping",
            "Hagara the Stormbinder",
            "Ultraxion",
            "Warmaster Blackhorn",
            "Spine of Deathwing",
          ].map((name) => ({ name, killed: true })),
          { name: "Madness of Deathwing", killed: false },
        ],
      },
      { raid: "Baradin Hold", tier: "Tier 11", patch: "", bosses: [] },
    ],
  };

  it("shows patch, percentages, counts and first kills", async () => {
    site({ "/launcher_api/raids/progression": RAIDS });
    show("/leaderboards/raids");
    expect(screen.getByText("Loading…")).toBeTruthy();
    await settle();
    expect(screen.getByTestId("raids-patch").textContent).toBe(
      "Content patch:4.3(showing raids from this patch and earlier)",
    );
    const sections = screen.getAllByTestId("raid-section");
    expect(within(sections[0]).getByTestId("raid-count").textContent).toBe("7 / 8");
    expect(within(sections[0]).getByTestId("raid-bar").style.width).toBe("88%");
    expect(sections[0].textContent).toContain("Tier 13 · patch 4.3");
    expect(within(sections[1]).getByTestId("raid-count").textContent).toBe("0 / 0");
    expect(within(sections[1]).getByTestId("raid-bar").style.width).toBe("0%");
    expect(sections[1].textContent).toContain("Tier 11");
    expect(sections[1].textContent).not.toContain("patch");
    const kills = within(sections[0])
      .getAllByTestId("first-kill")
      .map((k) => k.textContent);
    expect(kills).toEqual(["First kill: Ironclad on 2026-11-20", "First kill: Ironclad on "]);
    expect(within(sections[0]).getAllByText("Down")).toHaveLength(7);
    expect(within(sections[0]).getAllByText("Alive")).toHaveLength(1);
  });

  it("a failure shows only its text", async () => {
    site({ "/launcher_api/raids/progression": () => Promise.reject("CMS returned 500: raids down") });
    show("/leaderboards/raids");
    await settle();
    expect(screen.getByTestId("raids-error").textContent).toBe("CMS returned 500: raids down");
    expect(screen.queryByTestId("raids-board")).toBeNull();
  });

  it("an empty list without a patch says so", async () => {
    site({ "/launcher_api/raids/progression": { raids: [] } });
    show("/leaderboards/raids");
    await screen.findByText("No raid progression tracked yet.");
    expect(screen.queryByTestId("raids-patch")).toBeNull();
  });
});
