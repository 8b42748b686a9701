import { act, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PulseEvent } from "../../api/cmsTypes";
import { deferred, installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { formatAgo } from "./formatAgo";
import { PulseEventRow } from "./PulseEventRow";
import PulsePage from "./PulsePage";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("formatAgo", () => {
  const now = Date.UTC(2026, 11, 17, 12, 0, 0);
  it.each([
    [0, "0s ago"],
    [59, "59s ago"],
    [60, "1m ago"],
    [3599, "59m ago"],
    [3600, "1h ago"],
    [86399, "23h ago"],
    [86400, "1d ago"],
    [-5, "0s ago"],
  ])("%s seconds ago read %j", (secondsAgo, text) => {
    expect(formatAgo(now - secondsAgo * 1000, now)).toBe(text);
  });

  it("an unreadable time reads as a dash", () => {
    expect(formatAgo(Date.parse("yesterday-ish"), now)).toBe("—");
  });
});

describe("PulseEventRow", () => {
  const row = (event: Partial<PulseEvent>) => {
    render(
      <ul>
        <PulseEventRow event={{ kind: "boss_kill", at: new Date().toISOString(), ...event } as PulseEvent} />
      </ul>,
    );
    return [screen.getByTestId("pulse-first").textContent, screen.getByTestId("pulse-second").textContent];
  };

  it.each([
    [{ boss: "Ragnaros", guild: "Ironclad", difficulty: "Heroic 25" }, ["Ragnaros fell", "<Ironclad> · Heroic 25"]],
    [
      { boss: "Ragnaros", guild: "", character: "Kaelthys", difficulty: "Normal 10" },
      ["Ragnaros fell", "Kaelthys · Normal 10"],
    ],
    [{ boss: "Ragnaros", difficulty: "" }, ["Ragnaros fell", "—"]],
    [{ boss: "Ragnaros", guild: "Ironclad" }, ["Ragnaros fell", "<Ironclad> · —"]],
    [
      { kind: "guild_created", guild: "Dawnbreakers", memberCount: 1, level: 0 },
      ["<Dawnbreakers> banner raised", "1 member"],
    ],
    [
      { kind: "guild_created", guild: "Dawnbreakers", memberCount: 12, level: 3 },
      ["<Dawnbreakers> banner raised", "12 members · Lv 3"],
    ],
    [{ kind: "something_else", guild: "Oddballs", memberCount: 0 }, ["<Oddballs> banner raised", "0 members"]],
  ])("%o reads %j", (event, lines) => {
    expect(row(event)).toEqual(lines);
  });

  it("ends with the relative time", () => {
    render(
      <ul>
        <PulseEventRow
          event={{ kind: "boss_kill", boss: "Ultraxion", at: new Date(Date.now() - 3 * 3600_000).toISOString() }}
        />
      </ul>,
    );
    expect(screen.getByTestId("pulse-ago").textContent).toBe("3h ago");
  });
});

describe("PulsePage", () => {
  const show = () =>
    render(
      <MemoryRouter>
        <PulsePage />
      </MemoryRouter>,
    );
  const settle = () =>
    act(async () => {
      for (let i = 0; i < 5; i++) await Promise.resolve();
    });
  const polls = () => bridge.callsOf("cms_fetch").length;

  it("loads at once, polls every minute, keeps the list on a failure and stops when left", async () => {
    vi.useFakeTimers();
    const answers: Array<() => unknown> = [
      () => ({ events: [{ kind: "boss_kill", boss: "Morchok", at: new Date().toISOString() }] }),
      () => Promise.reject("CMS returned 502: bad gateway"),
      () => ({ events: [] }),
    ];
    bridge.handle("cms_fetch", () => answers[Math.min(polls() - 1, answers.length - 1)]() as never);
    const view = show();
    expect(screen.getByText("Loading…")).toBeTruthy();
    await settle();
    expect(screen.getAllByTestId("pulse-row")).toHaveLength(1);
    await act(async () => vi.advanceTimersByTime(60_000));
    await settle();
    expect(screen.getByTestId("pulse-error").textContent).toBe("CMS returned 502: bad gateway");
    expect(screen.getAllByTestId("pulse-row")).toHaveLength(1);
    await act(async () => vi.advanceTimersByTime(60_000));
    await settle();
    expect(screen.queryByTestId("pulse-error")).toBeNull();
    expect(screen.getByText("Nothing's happened in the last week. Go make some history.")).toBeTruthy();
    view.unmount();
    await act(async () => vi.advanceTimersByTime(600_000));
    expect(polls()).toBe(3);
  });

  it("a failure before anything loaded shows the panel alone; a reply after leaving is dropped", async () => {
    const late = deferred<unknown>();
    bridge.handle("cms_fetch", () => Promise.reject("CMS returned 500: down") as never);
    const view = show();
    await settle();
    expect(screen.getByTestId("pulse-error")).toBeTruthy();
    expect(screen.queryByText("Loading…")).toBeNull();
    view.unmount();

    bridge.handle("cms_fetch", () => late.promise as never);
    const again = show();
    again.unmount();
    const errors = vi.spyOn(console, "error");
    await act(async () => late.resolve({ events: [] }));
    expect(errors).not.toHaveBeenCalled();
  });
});
