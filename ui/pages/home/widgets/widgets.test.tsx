import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "../../../stores/auth";
import { useLocaleStore } from "../../../stores/locale";
import { deferred, installFakeBridge, type FakeBridge } from "../../../test/fakeBridge";
import { AffixesWidget, weekNumberText } from "./AffixesWidget";
import { allianceShare } from "./FactionBalanceBar";
import { HomeWidgets } from "./HomeWidgets";
import { NewsWidget } from "./NewsWidget";
import { PulseWidget } from "./PulseWidget";
import { ServerStatusWidget } from "./ServerStatusWidget";
import { TopGuildsWidget } from "./TopGuildsWidget";

let bridge: FakeBridge;
/** Answers cms_fetch by path (a reply, or a function of the path making one); any other is a 404. */
const site = (routes: Record<string, unknown>) => bridge.serveSite(routes);

const fetches = (path: string) => bridge.callsOf("cms_fetch").filter((c) => c.args.path === path).length;

function show(ui: React.ReactElement) {
  return render(<MemoryRouter>{ui}</MemoryRouter>);
}

async function settle() {
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

beforeEach(() => {
  bridge = installFakeBridge();
});

afterEach(() => {
  vi.useRealTimers();
});

const STATUS = "/launcher_api/server-status";

describe("ServerStatusWidget", () => {
  it("shows loading, then the realm with its state", async () => {
    const reply = deferred<unknown>();
    site({ [STATUS]: () => reply.promise });
    show(<ServerStatusWidget />);
    expect(screen.getByText("Loading…")).toBeTruthy();
    await act(async () => reply.resolve({ online: true, realm: "Ashmoor", population: 412, uptimeHours: 30 }));
    expect(screen.getByText("Online")).toBeTruthy();
    expect(screen.getByText("· Ashmoor")).toBeTruthy();
    expect(screen.getByTestId("status-uptime").textContent).toBe("Uptime: 1d 6h");
  });

  it.each([
    [false, false],
    [true, true],
  ])("population for an administrator only (admin %s)", async (isAdmin, shown) => {
    useAuthStore.getState().setAdmin(isAdmin);
    site({ [STATUS]: { online: false, realm: "Ashmoor", population: 412 } });
    show(<ServerStatusWidget />);
    await screen.findByText("Offline");
    expect(screen.queryByTestId("status-population")?.textContent ?? null).toBe(shown ? "Online: 412" : null);
  });

  it.each([
    [30, "Uptime: 1d 6h"],
    [null, null],
    [undefined, null],
  ])("uptimeHours %j shows the uptime line %j", async (uptimeHours, line) => {
    site({ [STATUS]: { online: true, realm: "Ashmoor", population: 1, uptimeHours } });
    show(<ServerStatusWidget />);
    await screen.findByText("Online");
    expect(screen.queryByTestId("status-uptime")?.textContent ?? null).toBe(line);
  });

  it.each([
    [{ totalCharacters: 0, alliance: 0 }, null],
    [{ totalCharacters: 1000, alliance: 333 }, ["33%", "67%"]],
    [{ totalCharacters: 3, alliance: 2 }, ["67%", "33%"]],
  ])("faction bar for %o", async (balance, shares) => {
    site({ [STATUS]: { online: true, realm: "Ashmoor", population: 1, factionBalance: balance } });
    show(<ServerStatusWidget />);
    await screen.findByText("Online");
    if (shares === null) {
      expect(screen.queryByTestId("faction-balance")).toBeNull();
      return;
    }
    expect(screen.getByTestId("alliance-share").textContent).toBe(shares[0]);
    expect(screen.getByTestId("horde-share").textContent).toBe(shares[1]);
    expect((screen.getByTestId("alliance-part") as HTMLElement).style.width).toBe(shares[0]);
    expect(screen.getByTestId("faction-balance").textContent).toContain("Faction balance · ");
    expect(screen.getByAltText("Alliance").getAttribute("src")).toBe("/icons/faction/alliance.png");
    expect(screen.getByAltText("Horde").getAttribute("src")).toBe("/icons/faction/horde.png");
  });
});

describe("allianceShare", () => {
  it.each([
    [1000, 333, 33],
    [1000, 335, 34],
    [4, 4, 100],
    [4, 0, 0],
  ])("%s characters with %s Alliance give %s%%", (totalCharacters, alliance, share) => {
    expect(allianceShare({ totalCharacters, alliance })).toBe(share);
  });
});

const news = (n: number) =>
  Array.from({ length: n }, (_, i) => ({
    id: i + 1,
    title: `Entry ${i + 1}`,
    date: `2026-12-0${i + 1} 10:00:00`,
    body: `<p>Body <b>${i + 1}</b></p>`,
    pinned: i === 0,
    tag: "Update",
    ...(i === 1 ? { imageUrl: "http://127.0.0.1:9/pic.jpg", author: "Thrall" } : {}),
  }));

describe("NewsWidget", () => {
  it("shows the first four of six entries with previews, badges and dates", async () => {
    site({ "/launcher_api/news": { news: news(6) } });
    show(<NewsWidget />);
    const entries = await screen.findAllByTestId("news-entry");
    expect(entries).toHaveLength(4);
    expect(entries[0].textContent).toContain("Pinned");
    expect(entries[0].textContent).toContain("2026-12-01");
    expect(entries[0].textContent).not.toContain("10:00");
    expect(entries[0].textContent).toContain("Body 1");
    expect(entries[0].querySelector("img")).toBeNull();
    expect(entries[1].querySelector("img")?.getAttribute("src")).toBe("http://127.0.0.1:9/pic.jpg");
    expect(entries[1].textContent).not.toContain("Pinned");
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
    ["the button", () => fireEvent.click(screen.getByText("Close (Esc)"))],
    ["the backdrop", () => fireEvent.click(screen.getByTestId("news-backdrop"))],
  ])("the reader opens on a press and closes with %s", async (_how, close) => {
    site({ "/launcher_api/news": { news: news(2) } });
    show(<NewsWidget />);
    const entries = await screen.findAllByTestId("news-entry");
    fireEvent.click(entries[1]);
    const modal = screen.getByTestId("news-modal");
    expect(within(modal).getByRole("heading").textContent).toBe("Entry 2");
    expect(modal.textContent).toContain("Update · Thrall · 2026-12-02 10:00:00");
    expect(modal.querySelector(".news-body")?.innerHTML).toBe("<p>Body <b>2</b></p>");
    // A click inside the reader does not reach the backdrop.
    fireEvent.click(modal);
    expect(screen.queryByTestId("news-modal")).not.toBeNull();
    close();
    expect(screen.queryByTestId("news-modal")).toBeNull();
    expect(screen.getAllByTestId("news-entry")).toHaveLength(2);
  });

  it("renders a hostile body without script, handlers or script links, and sends links outside", async () => {
    const body =
      `<p>Hi<script>window.__ran = 1</script><img src="x" onerror="window.__ran = 2">` +
      `<a href="javascript:window.__ran=3">bad</a><iframe src="http://127.0.0.1:9/"></iframe>` +
      `<meta http-equiv="refresh" content="0;url=http://127.0.0.1:9/"><a href="https://example.org/notes">notes</a></p>`;
    site({ "/launcher_api/news": { news: [{ ...news(1)[0], body }] } });
    show(<NewsWidget />);
    fireEvent.click(await screen.findByTestId("news-entry"));
    const html = screen.getByTestId("news-modal").querySelector(".news-body")!;
    expect(html.querySelector("script, iframe, meta")).toBeNull();
    expect(html.innerHTML).not.toMatch(/onerror|javascript:/i);
    fireEvent.click(within(html as HTMLElement).getByText("notes"));
    expect(bridge.openedUrls).toEqual(["https://example.org/notes"]);
    expect((window as unknown as { __ran?: number }).__ran).toBeUndefined();
  });
});

describe("AffixesWidget", () => {
  it.each([
    ["W51", "Week 51"],
    ["", "Week "],
    ["spring", "Week spring"],
  ])("week %j reads %j", (week, line) => {
    expect(weekNumberText(week)).toBe(line.replace("Week ", ""));
  });

  it("draws known affixes in their pool colour and follows the language", async () => {
    site({
      "/launcher_api/mythic/affixes": {
        active_ids: [3, 7, 99],
        active_names: [null, null, "Mystery"],
        start_time: "2026-12-14 00:00:00",
      },
    });
    show(<AffixesWidget />);
    expect(screen.getByText("Loading…")).toBeTruthy();
    const rows = await screen.findAllByTestId("affix-row");
    expect(screen.getByTestId("affix-week").textContent).toBe("Week 51");
    expect(rows.map((r) => r.querySelector(".font-bold")?.textContent)).toEqual(["Raging", "Static Link", "Mystery"]);
    expect(rows[0].querySelector("img")?.getAttribute("src")).toBe(
      "https://wow.zamimg.com/images/wow/icons/large/ability_warrior_battleshout.jpg",
    );
    expect(rows[2].querySelector("img")).toBeNull();
    expect((rows[2].querySelector("[data-testid=affix-empty-icon]") as HTMLElement).style.borderColor).toBeTruthy();
    expect(screen.getByText("Full rotation →").getAttribute("href")).toBe("/leaderboards/mythicplus?tab=affixes");
    const requests = fetches("/launcher_api/mythic/affixes");
    act(() => useLocaleStore.getState().setLocale("de"));
    expect(screen.getByText("Rasend")).toBeTruthy();
    expect(screen.getByTestId("affix-week").textContent).toBe("Woche 51");
    expect(fetches("/launcher_api/mythic/affixes")).toBe(requests);
  });

  it("a rotation without a week shows the word alone", async () => {
    site({ "/launcher_api/mythic/affixes": { active_ids: [1, 7, 13] } });
    show(<AffixesWidget />);
    await screen.findAllByTestId("affix-row");
    expect(screen.getByTestId("affix-week").textContent).toBe("Week ");
    act(() => useLocaleStore.getState().setLocale("de"));
    expect(screen.getByTestId("affix-week").textContent).toBe("Woche ");
  });
});

describe("a remote picture that fails to load gives way to its stand-in", () => {
  it("the news thumbnail: the entry stays, drawn as one without a picture", async () => {
    site({ "/launcher_api/news": { news: news(2) } });
    show(<NewsWidget />);
    const entries = await screen.findAllByTestId("news-entry");
    act(() => {
      fireEvent.error(entries[1].querySelector("img")!);
    });
    expect(entries[1].querySelector("img")).toBeNull();
    expect(entries[1].textContent).toContain("Entry 2");
    expect(entries[1].textContent).toContain("Body 2");
  });

  it("the news reader's banner: the entry reads on without it", async () => {
    site({ "/launcher_api/news": { news: news(2) } });
    show(<NewsWidget />);
    fireEvent.click((await screen.findAllByTestId("news-entry"))[1]);
    const modal = screen.getByTestId("news-modal");
    const banner = within(modal).getByAltText("Entry 2");
    act(() => {
      fireEvent.error(banner);
    });
    expect(modal.querySelector("img")).toBeNull();
    expect(modal.querySelector(".news-body")?.textContent).toBe("Body 2");
  });

  it("the affix icon: the tinted box an unknown affix shows", async () => {
    site({ "/launcher_api/mythic/affixes": { active_ids: [3, 7, 13] } });
    show(<AffixesWidget />);
    const rows = await screen.findAllByTestId("affix-row");
    expect(rows[0].querySelector("[data-testid=affix-empty-icon]")).toBeNull();
    act(() => {
      fireEvent.error(rows[0].querySelector("img")!);
    });
    expect(rows[0].querySelector("img")).toBeNull();
    const box = rows[0].querySelector("[data-testid=affix-empty-icon]") as HTMLElement;
    expect(box.style.borderColor).toBeTruthy();
    expect(box.style.backgroundColor).toBeTruthy();
    expect(rows[0].textContent).toContain("Raging");
    expect(rows[1].querySelector("img")).not.toBeNull();
  });
});

const PULSE = "/launcher_api/pulse";

describe("PulseWidget", () => {
  const ago = (s: number) => new Date(Date.now() - s * 1000).toISOString();
  const events = (n: number) =>
    Array.from({ length: n }, (_, i) =>
      i % 2 === 0
        ? { kind: "boss_kill", boss: `Boss ${i}`, guild: i === 0 ? undefined : `Guild ${i}`, at: ago(90 * 60) }
        : { kind: "guild_created", guild: `New ${i}`, at: ago(30) },
    );

  it("shows the first five of seven events, a boss kill without a guild alone", async () => {
    site({ [PULSE]: { events: events(7) } });
    show(<PulseWidget />);
    const lines = await screen.findAllByTestId("pulse-line");
    expect(lines).toHaveLength(5);
    expect(lines[0].textContent).toBe("⚔Boss 01h");
    expect(lines[1].textContent).toMatch(/^🏰<New 1> founded(30|31)s$/);
    expect(lines[2].textContent).toBe("⚔Boss 2 · <Guild 2>1h");
    expect(screen.getByText("Full feed →").getAttribute("href")).toBe("/pulse");
  });
});

describe("TopGuildsWidget", () => {
  it("ranks the guilds in reply order", async () => {
    site({
      "/launcher_api/top-guilds": {
        guilds: [
          { guildId: 4, name: "Ironclad", level: 25 },
          { guildId: 9, name: "Dawnbreakers", level: 21 },
        ],
      },
    });
    show(<TopGuildsWidget />);
    const lines = await screen.findAllByTestId("guild-line");
    expect(lines.map((l) => l.textContent)).toEqual(["1.IroncladLv 25", "2.DawnbreakersLv 21"]);
  });
});

describe("a widget whose request fails", () => {
  it.each([
    ["ServerStatusWidget", () => <ServerStatusWidget />, "Loading…", "Loading…"],
    ["NewsWidget", () => <NewsWidget />, "No news.", "No news."],
    ["PulseWidget", () => <PulseWidget />, "Loading…", "Quiet right now."],
    ["TopGuildsWidget", () => <TopGuildsWidget />, "No guilds tracked.", "No guilds tracked."],
  ])("%s reads its waiting text, then its failure text, and shows no error", async (_n, ui, waiting, failed) => {
    site({});
    show(ui());
    expect(screen.getByText(waiting)).toBeTruthy();
    await settle();
    expect(screen.getByText(failed)).toBeTruthy();
    expect(screen.queryByText(/CMS returned/)).toBeNull();
  });
});

describe("the refreshing widgets", () => {
  it.each([
    [
      "ServerStatusWidget",
      30_000,
      () => <ServerStatusWidget />,
      STATUS,
      (n: number) => ({ online: true, realm: `Ashmoor ${n}`, population: 1 }),
      (n: number) => `· Ashmoor ${n}`,
      "· Ashmoor 1",
    ],
    [
      "PulseWidget",
      60_000,
      () => <PulseWidget />,
      PULSE,
      (n: number) => ({ events: [{ kind: "boss_kill", boss: `Boss ${n}`, at: new Date().toISOString() }] }),
      (n: number) => `Boss ${n}`,
      "Quiet right now.",
    ],
  ])(
    "%s asks at once and every %i ms, handles a failed refresh, stops when it goes and drops a late reply",
    async (_n, interval, ui, path, reply, shown, afterFailure) => {
      vi.useFakeTimers();
      const late = deferred<unknown>();
      let n = 0;
      site({
        [path]: () => {
          n += 1;
          if (n === 2) return Promise.reject("CMS returned 502: bad gateway");
          return n === 4 ? late.promise : reply(n);
        },
      });
      const view = show(ui());
      await settle();
      expect(screen.getByText(shown(1))).toBeTruthy();
      await act(async () => vi.advanceTimersByTime(interval - 1));
      expect(fetches(path)).toBe(1);
      await act(async () => vi.advanceTimersByTime(1));
      await settle();
      expect(fetches(path)).toBe(2);
      expect(screen.getByText(afterFailure)).toBeTruthy();
      await act(async () => vi.advanceTimersByTime(interval));
      await settle();
      expect(screen.getByText(shown(3))).toBeTruthy();
      await act(async () => vi.advanceTimersByTime(interval));
      expect(fetches(path)).toBe(4);
      view.unmount();
      const errors = vi.spyOn(console, "error");
      await act(async () => late.resolve(reply(4)));
      await act(async () => vi.advanceTimersByTime(5 * interval));
      expect(fetches(path)).toBe(4);
      expect(errors).not.toHaveBeenCalled();
    },
  );
});

describe("HomeWidgets", () => {
  it("puts status, affixes and news (two columns wide) in a four-column grid, then pulse and top guilds side by side", () => {
    site({});
    show(<HomeWidgets />);
    const grids = [...screen.getByTestId("home-widgets").children] as HTMLElement[];
    const ids = (grid: HTMLElement) => [...grid.children].map((c) => c.getAttribute("data-testid"));
    const classes = (el: Element) => el.className.split(/\s+/);
    expect(grids.map(ids)).toEqual([
      ["widget-server-status", "widget-affixes", "widget-news"],
      ["widget-pulse", "widget-top-guilds"],
    ]);
    // One column on narrow windows, two on medium, four on wide ones; news spans two from medium on.
    expect(classes(grids[0])).toEqual(expect.arrayContaining(["grid", "md:grid-cols-2", "xl:grid-cols-4"]));
    expect(classes(screen.getByTestId("widget-news"))).toContain("md:col-span-2");
    expect(classes(grids[1])).toEqual(expect.arrayContaining(["grid", "md:grid-cols-2"]));
  });

  it("holds all five widgets, each asking once", async () => {
    site({});
    show(<HomeWidgets />);
    for (const id of ["widget-server-status", "widget-news", "widget-affixes", "widget-pulse", "widget-top-guilds"]) {
      expect(screen.getByTestId(id)).toBeTruthy();
    }
    await settle();
    expect(bridge.fetchedPaths().sort()).toEqual([
      "/launcher_api/mythic/affixes",
      "/launcher_api/news",
      "/launcher_api/pulse",
      "/launcher_api/server-status",
      "/launcher_api/top-guilds",
    ]);
  });
});
