// Fields the site may leave out that a page needs to act on an entry or to draw it: the entry is
// left out, drawn without that part, or drawn with the page's stand-in, and no request carries
// "undefined".

import { act, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cmsApi } from "../api/cms";
import { useLauncherSettings } from "../stores/launcherSettings";
import { installFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { renderPage } from "../test/render";
import AddonsPage from "./addons/AddonsPage";
import { CollectionsTab } from "./armory/tabs/CollectionsTab";
import { DungeonsRaidsTab } from "./armory/tabs/DungeonsRaidsTab";
import { ProfessionsTab } from "./armory/tabs/ProfessionsTab";
import MythicPlusBoard from "./leaderboards/MythicPlusBoard";
import ShopPage from "./shop/ShopPage";
import TransmogPage from "./transmog/TransmogPage";
import VotePage from "./vote/VotePage";

let bridge: FakeBridge;
let routes: Record<string, unknown>;
beforeEach(() => {
  bridge = installFakeBridge();
  routes = {};
  bridge.serveSite(routes);
});

afterEach(() => {
  vi.restoreAllMocks();
});

const settle = () => act(async () => {});
const testIds = (pattern: RegExp) =>
  [...document.querySelectorAll("[data-testid]")]
    .map((el) => el.getAttribute("data-testid") ?? "")
    .filter((id) => pattern.test(id));

describe("an entry without the id the page sends back is not listed", () => {
  it.each<[string, Record<string, unknown>, ReactElement, string, RegExp, string[]]>([
    [
      "a vote site (its vote is recorded by the id)",
      {
        "/launcher_api/vote-sites": {
          sites: [
            { name: "NoId", url: "https://noid.example" },
            { id: 2, name: "TopSite", url: "https://top.example" },
          ],
        },
        "/launcher_api/account/points": { vote_points: 1, donation_points: 0, total_votes: 1 },
      },
      <VotePage />,
      "/vote",
      /^vote-site-(\d+|undefined)$/,
      ["vote-site-2"],
    ],
    [
      "a shop item (a purchase names the item by it)",
      {
        "/launcher_api/shop": {
          categories: [],
          items: [
            { name: "NoId", priceVp: 5, itemEntry: null },
            { id: 7, name: "Mount", priceVp: 10, itemEntry: null },
          ],
        },
      },
      <ShopPage />,
      "/shop",
      /^shop-item-(\d+|undefined)$/,
      ["shop-item-7"],
    ],
    [
      "a wishlist item (removed and asked about by the id)",
      {
        "/launcher_api/account/wishlist": {
          items: [
            { name: "NoId", quality: 4 },
            { id: 7, name: "Helm" },
          ],
        },
      },
      <TransmogPage />,
      "/transmog",
      /^wishlist-item$/,
      ["wishlist-item"],
    ],
  ])("%s", async (_name, replies, page, path, listed, expected) => {
    Object.assign(routes, replies);
    renderPage(page, path);
    await settle();
    expect(testIds(listed)).toEqual(expected);
    expect(document.body.textContent).not.toContain("NoId");
  });

  it("an add-on without its folder name is left out; one without a name is named by its folder", async () => {
    vi.spyOn(cmsApi, "addons").mockResolvedValue({ addons: [{ name: "No folder" }, { id: "DBM-Core" }] });
    bridge.handle("addon_list_enabled", () => ["DBM-Core"]);
    bridge.handle("addon_set_enabled", () => ({ enabled: true, filesRenamed: 2 }));
    useLauncherSettings.setState({ installDir: "/games/wow" });
    renderPage(<AddonsPage />, "/addons");
    await settle();
    expect(screen.getAllByRole("listitem").map((li) => li.getAttribute("data-testid"))).toEqual(["addon-DBM-Core"]);
    await act(async () => fireEvent.click(screen.getByTestId("addon-toggle-DBM-Core")));
    expect(screen.getByTestId("addons-notice").textContent).toBe("DBM-Core: enabled (2 file(s) renamed)");
    expect(bridge.callsOf("addon_set_enabled").map((c) => c.args.addonId)).toEqual(["DBM-Core"]);
  });
});

describe("the Mythic+ board with a run or dungeon that lacks an id", () => {
  const showBoard = async (replies: Record<string, unknown>) => {
    Object.assign(routes, replies);
    renderPage(<MythicPlusBoard />, "/leaderboards/mythicplus");
    await settle();
  };

  it("a run sent without its leader's guid has no member in bold", async () => {
    await showBoard({
      "/launcher_api/mythic/leaderboard": {
        runs: [{ mapId: 1, dungeon: "Stonecore", keyLevel: 5, members: [{ name: "Ayla", classId: 8 }] }],
      },
    });
    const member = within(screen.getByTestId("group-member")).getByText("Ayla");
    expect(member.className).toBe("font-normal");
  });

  it("a dungeon without a map id has no filter chip; one without a name a chip without text", async () => {
    await showBoard({
      "/launcher_api/mythic/dungeons": {
        dungeons: [{ name: "No map" }, { mapId: 2 }, { mapId: 3, name: "Stonecore" }],
      },
    });
    const chips = within(screen.getByTestId("dungeon-filter")).getAllByRole("button");
    expect(chips.map((chip) => chip.textContent)).toEqual(["All dungeons", "", "Stonecore"]);
  });

  it("a long dungeon list with an unnamed dungeon still draws its filter", async () => {
    const dungeons = Array.from({ length: 80 }, (_, i) => (i === 5 ? { mapId: i } : { mapId: i, name: `D${i}` }));
    await showBoard({ "/launcher_api/mythic/dungeons": { dungeons } });
    expect(screen.getByTestId("dungeon-filter")).toBeTruthy();
    expect(screen.getByText("D0")).toBeTruthy();
  });
});

describe("armory tab entries that lack a number or an id", () => {
  it("a profession without its skill value has an empty bar", () => {
    render(<ProfessionsTab professions={[{ name: "Mining", max: 300 }]} />);
    expect((screen.getByTestId("profession-fill") as HTMLElement).style.width).toBe("0%");
  });

  it("a mount without its spell id is a tile that links nowhere", () => {
    render(
      <CollectionsTab
        collections={{
          mounts: [
            { name: "Swift Horse", icon: "" },
            { spellId: 10673, name: "Bay Horse" },
          ],
          companions: [],
        }}
      />,
    );
    const [unlinked, linked] = screen.getAllByTestId("collection-tile");
    expect(unlinked.getAttribute("href")).toBeNull();
    expect(unlinked.getAttribute("title")).toBe("Swift Horse");
    expect(linked.getAttribute("href")).toMatch(/\/cata\/spell=10673$/);
  });

  it("a tracked week without its number or run count shows no placeholder and 0 runs", () => {
    render(
      <DungeonsRaidsTab
        mythicPlus={{ allTimeHighest: 5, totalRuns: 1, history: [{ highestKey: 5 }] }}
        raidProgress={[]}
      />,
    );
    expect(screen.getByTestId("week-row").textContent).toBe("Week +50 runs");
  });
});
