import { act, fireEvent, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { translate } from "../../i18n/useTranslate";
import { useLocaleStore } from "../../stores/locale";
import { deferred, installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { renderPage } from "../../test/render";
import VotePage from "./VotePage";
import { voteMessage } from "./voteTexts";
import { isOff } from "../../test/controls";

let bridge: FakeBridge;
let routes: Record<string, () => unknown>;

const sites = {
  sites: [
    {
      id: 1,
      name: "topsite",
      url: "https://topsite.example/vote/brisvale",
      imageUrl: "",
      pointsReward: 5,
      cooldownHours: 12,
    },
    {
      id: 2,
      name: "Gamesites",
      url: "https://gamesites.example/in/42",
      imageUrl: "http://127.0.0.1:9/gs.png",
      pointsReward: 3,
      cooldownHours: 24,
    },
  ],
};
let points = { vote_points: 12345, donation_points: 25, total_votes: 37 };

beforeEach(() => {
  bridge = installFakeBridge();
  points = { vote_points: 12345, donation_points: 25, total_votes: 37 };
  routes = {
    "/launcher_api/vote-sites": () => sites,
    "/launcher_api/account/points": () => points,
  };
  bridge.handle("cms_fetch", (args) => {
    const answer = routes[String(args.path)];
    return answer ? (answer() as never) : Promise.reject("CMS returned 404: none");
  });
});

async function renderVote() {
  renderPage(<VotePage />, "/vote");
  await act(async () => {});
}

const en = (key: string, params?: Record<string, unknown>) => translate("en", key, params);

describe("vote texts", () => {
  it.each([
    [{ ok: false, error: "cooldown", nextVoteMs: 5_400_000 }, "On cooldown — try again in ~2h."],
    [{ ok: false, error: "cooldown", nextVoteMs: 3_600_000 }, "On cooldown — try again in ~1h."],
    [{ ok: false, error: "cooldown", nextVoteMs: 3_600_001 }, "On cooldown — try again in ~2h."],
    [{ ok: false, error: "cooldown", nextVoteMs: 1 }, "On cooldown — try again in ~1h."],
    [{ ok: false, error: "cooldown" }, "cooldown"],
    [{ ok: false, error: "cooldown", nextVoteMs: 0 }, "cooldown"],
    [{ ok: false }, "Vote failed"],
    [{ ok: false, error: "" }, "Vote failed"],
    [{ ok: false, error: "site_disabled" }, "site_disabled"],
    [{ ok: true }, "+0 vote points."],
    [{ ok: true, pointsAwarded: 5 }, "+5 vote points."],
    [null, "Vote failed"],
  ])("%j -> %s", (reply, text) => {
    expect(voteMessage(reply, en).text).toBe(text);
  });

  it("German cooldown", () => {
    expect(voteMessage({ error: "cooldown", nextVoteMs: 5_400_000 }, (k, p) => translate("de", k, p)).text).toBe(
      "Abklingzeit — versuche es in ~2 h erneut.",
    );
  });
});

describe("VotePage", () => {
  it("shows the points and the sites", async () => {
    await renderVote();
    expect(screen.getByRole("heading").textContent).toBe("Vote for rewards");
    expect(screen.getByTestId("stat-vp-value").textContent).toBe(new Intl.NumberFormat().format(12345));
    expect(screen.getByTestId("stat-dp-value").textContent).toBe("25");
    expect(screen.getByTestId("stat-votes-value").textContent).toBe("37");
    const top = screen.getByTestId("vote-site-1");
    expect(within(top).getByTestId("vote-site-initials").textContent).toBe("TO");
    expect(top.textContent).toContain("+5 points · 12h cooldown");
    expect(within(screen.getByTestId("vote-site-2")).queryByTestId("vote-site-initials")).toBeNull();
  });

  it("a site picture that fails to load gives way to the box of its first two letters", async () => {
    await renderVote();
    const site = screen.getByTestId("vote-site-2");
    act(() => {
      fireEvent.error(site.querySelector("img")!);
    });
    expect(site.querySelector("img")).toBeNull();
    expect(within(site).getByTestId("vote-site-initials").textContent).toBe("GA");
    expect(site.textContent).toContain("Gamesites");
  });

  it("no sites: the box naming the table, also in German", async () => {
    routes["/launcher_api/vote-sites"] = () => ({ sites: [] });
    useLocaleStore.setState({ locale: "de" });
    await renderVote();
    expect(screen.getByTestId("vote-no-sites").textContent).toBe(
      "Keine Abstimmungsseiten eingerichtet. Füge Zeilen zu brisvale_cms.vote_sites hinzu.",
    );
  });

  it("a load failure shows its text and no points", async () => {
    routes["/launcher_api/account/points"] = () => Promise.reject("CMS returned 500: db down");
    await renderVote();
    expect(screen.getByTestId("vote-error").textContent).toBe("CMS returned 500: db down");
    expect(screen.queryByTestId("stat-vp")).toBeNull();
    expect(screen.getByTestId("vote-no-sites")).toBeTruthy();
  });

  it("a vote opens the site, records it, shows the points awarded and reloads", async () => {
    const recorded = deferred<unknown>();
    routes["/launcher_api/vote/1/record"] = () => recorded.promise;
    await renderVote();
    fireEvent.click(within(screen.getByTestId("vote-site-1")).getByTestId("vote-button"));
    await act(async () => {});
    expect(bridge.openedUrls).toEqual(["https://topsite.example/vote/brisvale"]);
    const button = within(screen.getByTestId("vote-site-1")).getByTestId("vote-button") as HTMLButtonElement;
    expect(button.textContent).toBe("Voting…");
    expect(isOff(button)).toBe(true);
    points = { vote_points: 12350, donation_points: 25, total_votes: 38 };
    await act(async () => recorded.resolve({ ok: true, pointsAwarded: 5 }));
    expect(screen.getByTestId("vote-success").textContent).toBe("+5 vote points.");
    expect(screen.getByTestId("stat-votes-value").textContent).toBe("38");
    expect(button.textContent).toBe("Vote");
    const paths = bridge.callsOf("cms_fetch").map((c) => `${c.args.method} ${c.args.path}`);
    expect(paths.filter((p) => p === "GET /launcher_api/account/points")).toHaveLength(2);
    expect(paths).toContain("POST /launcher_api/vote/1/record");
  });

  it("a cooldown reply shows the rounded hours; a failed call its text", async () => {
    routes["/launcher_api/vote/1/record"] = () => ({ ok: false, error: "cooldown", nextVoteMs: 5_400_000 });
    routes["/launcher_api/vote/2/record"] = () => Promise.reject("CMS returned 500: oops");
    await renderVote();
    await act(async () => fireEvent.click(within(screen.getByTestId("vote-site-1")).getByTestId("vote-button")));
    expect(screen.getByTestId("vote-error").textContent).toBe("On cooldown — try again in ~2h.");
    await act(async () => fireEvent.click(within(screen.getByTestId("vote-site-2")).getByTestId("vote-button")));
    expect(screen.getByTestId("vote-error").textContent).toBe("CMS returned 500: oops");
    expect(screen.queryByTestId("vote-success")).toBeNull();
  });

  it("one site is marked at a time: a second vote moves the mark, and the end of either clears it", async () => {
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    routes["/launcher_api/vote/1/record"] = () => first.promise;
    routes["/launcher_api/vote/2/record"] = () => second.promise;
    await renderVote();
    const buttonOf = (id: number) =>
      within(screen.getByTestId(`vote-site-${id}`)).getByTestId("vote-button") as HTMLButtonElement;
    await act(async () => fireEvent.click(buttonOf(1)));
    expect([buttonOf(1).textContent, buttonOf(2).textContent]).toEqual(["Voting…", "Vote"]);
    await act(async () => fireEvent.click(buttonOf(2)));
    expect([buttonOf(1).textContent, buttonOf(2).textContent]).toEqual(["Vote", "Voting…"]);
    expect(isOff(buttonOf(1))).toBe(false);
    await act(async () => first.resolve({ ok: false, error: "cooldown", nextVoteMs: 60_000 }));
    expect([buttonOf(1).textContent, buttonOf(2).textContent]).toEqual(["Vote", "Vote"]);
    await act(async () => second.resolve({ ok: false }));
    expect(screen.getByTestId("vote-error").textContent).toBe("Vote failed");
  });

  it("a reload that fails after a vote keeps the sites and points shown before", async () => {
    routes["/launcher_api/vote/1/record"] = () => ({ ok: true, pointsAwarded: 5 });
    await renderVote();
    routes["/launcher_api/account/points"] = () => Promise.reject("CMS returned 503: busy");
    await act(async () => fireEvent.click(within(screen.getByTestId("vote-site-1")).getByTestId("vote-button")));
    expect(screen.getByTestId("vote-success").textContent).toBe("+5 vote points.");
    expect(screen.getByTestId("vote-error").textContent).toBe("CMS returned 503: busy");
    expect(screen.getByTestId("stat-votes-value").textContent).toBe("37");
    expect(screen.getByTestId("vote-site-2")).toBeTruthy();
  });

  it("a site that cannot be opened is still recorded", async () => {
    routes["/launcher_api/vote-sites"] = () => ({
      sites: [{ id: 7, name: "odd", url: "javascript:alert(1)", pointsReward: 1, cooldownHours: 1 }],
    });
    routes["/launcher_api/vote/7/record"] = () => ({ ok: true, pointsAwarded: 1 });
    await renderVote();
    await act(async () => fireEvent.click(screen.getByTestId("vote-button")));
    expect(bridge.openedUrls).toEqual([]);
    expect(screen.getByTestId("vote-success").textContent).toBe("+1 vote points.");
  });
});
