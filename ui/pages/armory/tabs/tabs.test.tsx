import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { useLocaleStore } from "../../../stores/locale";
import { installFakeBridge, type FakeBridge } from "../../../test/fakeBridge";
import type { MythicPlusProfile, ReputationEntry } from "../profile";
import { CollectionsTab } from "./CollectionsTab";
import { DungeonsRaidsTab, mythicRating } from "./DungeonsRaidsTab";
import { ProfessionsTab, skillShare } from "./ProfessionsTab";
import { groupReputations, ReputationTab } from "./ReputationTab";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

const mplus = (over: Partial<MythicPlusProfile> = {}): MythicPlusProfile => ({
  dungeons: [],
  totalRating: null,
  allTimeHighest: 0,
  totalRuns: 0,
  history: [],
  ...over,
});

describe("ProfessionsTab", () => {
  it("an empty list says so", () => {
    render(<ProfessionsTab professions={[]} />);
    expect(screen.getByText("No professions learned.")).toBeTruthy();
  });

  it.each([
    ["Mining", 450, 525, "trade_mining", null, "85.71"],
    ["First Aid", 525, 525, "spell_holy_sealofsacrifice", null, "100"],
    ["Riding", 300, 0, null, "Ridi", "0"],
    ["Jewelcrafting", 0, 525, "inv_misc_gem_01", null, "0"],
  ])("%s %i/%i", (name, value, max, icon, short, width) => {
    render(<ProfessionsTab professions={[{ name, value, max }]} />);
    expect(screen.getByText("Professions")).toBeTruthy();
    if (icon) expect(screen.getByTestId("profession-icon").getAttribute("src")).toMatch(new RegExp(`/${icon}\\.jpg$`));
    else expect(screen.getByTestId("profession-short").textContent).toBe(short);
    expect(screen.getByTestId("profession-value").textContent).toBe(`${value} / ${max}`);
    expect(parseFloat((screen.getByTestId("profession-fill") as HTMLElement).style.width).toFixed(2)).toBe(
      parseFloat(width).toFixed(2),
    );
  });

  it("skill share is clamped and empty without a maximum", () => {
    expect(skillShare(10, 0)).toBe(0);
    expect(skillShare(10, -5)).toBe(0);
    expect(skillShare(600, 525)).toBe(1);
  });
});

describe("DungeonsRaidsTab", () => {
  it("raids: empty text when none", () => {
    render(<DungeonsRaidsTab mythicPlus={mplus()} raidProgress={[]} />);
    expect(screen.getByText("No raid progression recorded.")).toBeTruthy();
  });

  it("raid bars: 0/0 empty and gold, a full normal clear green", () => {
    render(
      <DungeonsRaidsTab
        mythicPlus={mplus()}
        raidProgress={[
          { raidName: "Empty Hall", image: "", normalKills: 0, heroicKills: 0, totalBosses: 0 },
          { raidName: "Firelands", image: "http://127.0.0.1:9/fl.jpg", normalKills: 7, heroicKills: 3, totalBosses: 7 },
        ]}
      />,
    );
    const normal = screen.getAllByTestId("kill-normal-fill") as HTMLElement[];
    const heroic = screen.getAllByTestId("kill-heroic-fill") as HTMLElement[];
    expect(screen.getAllByTestId("kill-normal-text").map((e) => e.textContent)).toEqual(["0/0", "7/7"]);
    expect(normal[0].style.width).toBe("0%");
    expect(normal[0].style.background).toBe("rgb(212, 160, 23)");
    expect(normal[1].style.width).toBe("100%");
    expect(normal[1].style.background).toBe("rgb(34, 197, 94)");
    expect(heroic[1].style.background).toBe("rgb(212, 160, 23)");
    expect(screen.getAllByTestId("raid-card")[1].querySelector("img")?.getAttribute("src")).toBe(
      "http://127.0.0.1:9/fl.jpg",
    );
  });

  it.each([
    [mplus({ totalRating: 0, allTimeHighest: 12, totalRuns: 30 }), 0],
    [mplus({ totalRating: null, allTimeHighest: 12, totalRuns: 30 }), 360],
    [mplus({ totalRating: undefined, allTimeHighest: 12, totalRuns: 30 }), 360],
    [mplus({ totalRating: 1875, allTimeHighest: 12, totalRuns: 30 }), 1875],
  ])("rating %#", (m, rating) => {
    expect(mythicRating(m)).toBe(rating);
    render(<DungeonsRaidsTab mythicPlus={m} raidProgress={[]} />);
    expect(screen.getByTestId("mplus-rating").textContent).toBe(String(rating));
    expect(screen.getByTestId("tile-best-value").textContent).toBe("+12");
    expect(screen.getByTestId("tile-runs-value").textContent).toBe("30");
  });

  it("dungeons sorted by score, times with the check mark only with a limit", () => {
    render(
      <DungeonsRaidsTab
        mythicPlus={mplus({
          dungeons: [
            {
              mapId: 1,
              mapName: "Stonecore",
              bestKeyLevel: 8,
              bestScore: 120,
              bestTimeMs: 1_234_567,
              timeLimitMs: 1_800_000,
              inTime: true,
            },
            {
              mapId: 2,
              mapName: "Vortex Pinnacle",
              bestKeyLevel: 11,
              bestScore: 180,
              bestTimeMs: 61_000,
              timeLimitMs: 0,
              inTime: true,
            },
            {
              mapId: 3,
              mapName: "Grim Batol",
              bestKeyLevel: 5,
              bestScore: 60,
              bestTimeMs: 0,
              timeLimitMs: 1_500_000,
              inTime: false,
            },
          ],
          history: [{ week: 1, highestKey: 3, runs: 2 }],
        })}
        raidProgress={[]}
      />,
    );
    const rows = screen.getAllByTestId("dungeon-row");
    expect(rows.map((r) => r.textContent)).toEqual([
      "Vortex Pinnacle+111801:01",
      "Stonecore+812020:35 ✓",
      "Grim Batol+560—",
    ]);
    const times = screen.getAllByTestId("dungeon-time") as HTMLElement[];
    expect(times[0].style.color).toBe("rgb(34, 197, 94)");
    expect(times[2].style.color).toBe("rgb(249, 115, 22)");
    expect(screen.getByTestId("tile-third-label").textContent).toBe("Dungeons");
    expect(screen.getByTestId("tile-third-value").textContent).toBe("3");
    expect(screen.queryByTestId("week-row")).toBeNull();
  });

  it.each(["en", "de"])("without dungeons: tracked weeks and week rows (%s)", (locale) => {
    useLocaleStore.setState({ locale });
    render(
      <DungeonsRaidsTab
        mythicPlus={mplus({
          dungeons: undefined,
          history: [
            { week: 18, highestKey: 7, runs: 1 },
            { week: 19, highestKey: 9, runs: 0 },
            { week: 20, highestKey: 10, runs: 4 },
          ],
        })}
        raidProgress={[]}
      />,
    );
    const de = locale === "de";
    expect(screen.getByTestId("tile-third-label").textContent).toBe(de ? "Erfasste Wochen" : "Tracked weeks");
    expect(screen.getByTestId("tile-third-value").textContent).toBe("3");
    expect(screen.getAllByTestId("week-row").map((r) => r.textContent)).toEqual(
      de
        ? ["Woche 18+71 Run", "Woche 19+90 Runs", "Woche 20+104 Runs"]
        : ["Week 18+71 run", "Week 19+90 runs", "Week 20+104 runs"],
    );
  });

  it("the Dungeons tile is fixed English", () => {
    useLocaleStore.setState({ locale: "de" });
    render(
      <DungeonsRaidsTab
        mythicPlus={mplus({
          dungeons: [
            { mapId: 1, mapName: "X", bestKeyLevel: 2, bestScore: 1, bestTimeMs: 1, timeLimitMs: 0, inTime: false },
          ],
        })}
        raidProgress={[]}
      />,
    );
    expect(screen.getByTestId("tile-third-label").textContent).toBe("Dungeons");
  });
});

describe("CollectionsTab", () => {
  const companions = [
    { spellId: 10673, name: "Bombay Cat", icon: "inv_pet_cat" },
    { spellId: 10674, name: "owl", icon: "" },
    { spellId: 10675, name: "Sprite", icon: "spell_nature_sprite" },
    { spellId: 10676, name: "Whelp", icon: "inv_misc_head_dragon_01" },
  ];

  it("opens on Mounts (0) with the empty text, then Companions with tiles", () => {
    render(<CollectionsTab collections={{ mounts: [], companions }} />);
    expect(screen.getByTestId("collection-mounts").textContent).toBe("Mounts (0)");
    expect(screen.getByTestId("collection-companions").textContent).toBe("Companions (4)");
    expect(screen.getByTestId("collection-empty").textContent).toBe("No Mounts collected.");
    fireEvent.click(screen.getByTestId("collection-companions"));
    const tiles = screen.getAllByTestId("collection-tile");
    expect(tiles).toHaveLength(4);
    expect(tiles[0].getAttribute("href")).toMatch(/\/cata\/spell=10673$/);
    expect(tiles[0].getAttribute("title")).toBe("Bombay Cat");
    expect(tiles[0].querySelector("img")?.getAttribute("src")).toMatch(/\/inv_pet_cat\.jpg$/);
    expect(tiles[1].textContent).toBe("O");
    fireEvent.click(tiles[0]);
    expect(bridge.openedUrls).toEqual([tiles[0].getAttribute("href")]);
  });

  it("German label in the empty text", () => {
    useLocaleStore.setState({ locale: "de" });
    render(<CollectionsTab collections={{ mounts: [], companions: [] }} />);
    expect(screen.getByTestId("collection-empty").textContent).toBe("Keine Reittiere gesammelt.");
  });
});

describe("ReputationTab", () => {
  const rep = (id: number, expansion?: number, expansionLabel?: string): ReputationEntry => ({
    id,
    name: `Faction ${id}`,
    standingName: "Honored",
    standingColor: "#00cc66",
    expansion,
    expansionLabel,
  });

  it("groups 3, 0, then none; entries keep reply order; empty label falls back", () => {
    const groups = groupReputations([rep(1, 3, "Cataclysm"), rep(2), rep(3, 0, ""), rep(4, 3, "ignored"), rep(5)]);
    expect(groups.map((g) => [g.expansion, g.heading, g.entries.map((e) => e.id)])).toEqual([
      [3, "Cataclysm", [1, 4]],
      [0, null, [3]],
      [-1, null, [2, 5]],
    ]);
    render(<ReputationTab reputations={[rep(1, 3, "Cataclysm"), rep(2), rep(3, 0, "")]} />);
    expect(screen.getAllByTestId("reputation-group").map((g) => g.querySelector("h3")?.textContent)).toEqual([
      "Cataclysm",
      "Reputations",
      "Reputations",
    ]);
    const badge = screen.getAllByTestId("reputation-standing")[0] as HTMLElement;
    expect(badge.textContent).toBe("Honored");
    expect(badge.style.color).toBe("rgb(0, 204, 102)");
    expect(badge.style.background).toBe("rgba(0, 204, 102, 0.082)");
  });

  it("an empty list says so", () => {
    render(<ReputationTab reputations={[]} />);
    expect(screen.getByText("No reputation tracked yet.")).toBeTruthy();
  });
});
