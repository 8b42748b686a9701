import { describe, expect, it } from "vitest";
import type { AffixRotation } from "../../api/cmsTypes";
import { activeAffixByPool } from "./affixView";
import { dungeonImageUrl, dungeonSlug, formatTimeLimit } from "./dungeons";
import { parseMplusTab, queryForTab } from "./mplusTab";
import { isWinningRate, teamRecord } from "./pvp";
import { raidProgress } from "./raids";

describe("dungeonImageUrl", () => {
  it.each([
    ["The Vortex Pinnacle", "vortex%20pinnacle"],
    ["Lost City of the Tol'vir", "lost%20city%20of%20the%20tolvir"],
    ["Zul'Gurub", "zulgurub"],
    ["The Stonecore", "stonecore"],
    ["Grim  Batol", "grim%20batol"],
    ["  End Time ", "end%20time"],
    ["Theramore's Fall", "theramores%20fall"],
    ["Hour of Twilight", "hour%20of%20twilight"],
  ])("%j has the slug %j", (name, slug) => {
    expect(dungeonSlug(name)).toBe(slug);
    expect(dungeonImageUrl(name, "https://site.test")).toBe(`https://site.test/images/mythic/map/${slug}.jpg`);
  });

  it("gives no address without a name", () => {
    expect(dungeonImageUrl("", "https://site.test")).toBeUndefined();
    expect(dungeonImageUrl(undefined, "https://site.test")).toBeUndefined();
  });
});

describe("formatTimeLimit", () => {
  it.each([
    [2700, "45:00"],
    [1805, "30:05"],
    [59, "0:59"],
    [0, "0:00"],
    [3661, "61:01"],
  ])("%s seconds read %s", (seconds, text) => {
    expect(formatTimeLimit(seconds)).toBe(text);
  });
});

describe("the Mythic+ tab query", () => {
  it.each([
    ["affixes", "affixes"],
    ["dungeons", "dungeons"],
    ["leaderboard", "leaderboard"],
    ["foo", "leaderboard"],
    ["", "leaderboard"],
    [null, "leaderboard"],
  ] as const)("tab=%j selects %s", (value, tab) => {
    expect(parseMplusTab(value)).toBe(tab);
  });

  it.each([
    ["tab=affixes&x=1", "leaderboard", "x=1"],
    ["x=1", "dungeons", "x=1&tab=dungeons"],
    ["tab=dungeons", "affixes", "tab=affixes"],
  ] as const)("from %j choosing %s gives %j", (from, tab, to) => {
    expect(queryForTab(new URLSearchParams(from), tab).toString()).toBe(to);
  });
});

describe("activeAffixByPool", () => {
  const rotation = (entries: Array<[number, string | null]>): AffixRotation => ({
    week: "W51",
    rotation: entries.map(([id, name]) => ({ id, name, icon: "", description: "" })),
  });
  const names = (r: ReturnType<typeof activeAffixByPool>) => [
    r.low?.name ?? null,
    r.mid?.name ?? null,
    r.high?.name ?? null,
  ];

  it("fills each pool with its affix", () => {
    expect(
      names(
        activeAffixByPool(
          rotation([
            [2, null],
            [8, null],
            [14, null],
          ]),
          "en",
        ),
      ),
    ).toEqual(["Tyrannical", "Arcane Echo", "Tyrael's Judgement"]);
  });

  it("drops an unknown affix, leaving its pool empty", () => {
    expect(
      names(
        activeAffixByPool(
          rotation([
            [1, null],
            [99, "Mystery"],
            [13, null],
          ]),
          "en",
        ),
      ),
    ).toEqual(["Fortified", null, "Soul Surge"]);
  });

  it("two of one pool fill only that pool, with the first", () => {
    expect(
      names(
        activeAffixByPool(
          rotation([
            [3, null],
            [1, null],
            [12, null],
          ]),
          "en",
        ),
      ),
    ).toEqual(["Raging", null, "Unstable Flux"]);
  });

  it("finds by name when the id is unknown, and localises", () => {
    expect(
      names(
        activeAffixByPool(
          rotation([
            [500, "necrotic"],
            [1, null],
            [2, null],
          ]),
          "de",
        ),
      ),
    ).toEqual(["Verstärkt", "Nekrotisch", null]);
  });
});

describe("PvP record and win rate", () => {
  it.each([
    [30, 45, "30 – 15"],
    [0, 0, "0 – 0"],
    [12, 12, "12 – 0"],
  ])("%s wins of %s games read %j", (wins, games, text) => {
    expect(teamRecord(wins, games)).toBe(text);
  });

  it.each([
    [66.7, true],
    [50, true],
    [49.9, false],
    [0, false],
  ])("win rate %s is winning: %s", (rate, winning) => {
    expect(isWinningRate(rate)).toBe(winning);
  });
});

describe("raidProgress", () => {
  const bosses = (killed: number, total: number) =>
    Array.from({ length: total }, (_, i) => ({ name: `B${i}`, killed: i < killed }));
  it.each([
    [0, 0, 0],
    [7, 8, 88],
    [1, 3, 33],
    [2, 3, 67],
    [6, 6, 100],
  ])("%s of %s bosses is %s%%", (killed, total, percent) => {
    expect(raidProgress(bosses(killed, total))).toEqual({ killed, total, percent });
  });
});
