// Replies the web site gets slightly wrong (a value left out, a number as text, a record where a
// number goes) as the pages show them: the value, the page's fallback or nothing, never the
// words "undefined", "NaN" or "[object Object]".

import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router-dom";
import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { renderPage } from "../test/render";
import ArmoryPage from "./armory/ArmoryPage";
import { PointsPill } from "./frame/Pills";
import PulsePage from "./pulse/PulsePage";
import TransmogPage from "./transmog/TransmogPage";
import VotePage from "./vote/VotePage";

let bridge: FakeBridge;
let routes: Record<string, unknown>;
beforeEach(() => {
  bridge = installFakeBridge();
  routes = {};
  bridge.handle("cms_fetch", (args) => {
    const path = String(args.path);
    return path in routes ? (routes[path] as never) : Promise.reject(`CMS returned 404: ${path}`);
  });
  bridge.handle("open_url", () => null as never);
});

const settle = () => act(async () => {});

function expectNoStrayWords() {
  expect(document.body.textContent).not.toMatch(/undefined|NaN|\[object Object\]/);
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
});
