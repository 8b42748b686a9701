import { describe, expect, it } from "vitest";
import { formatTimeAgo, formatUptime, stripHtml } from "./format";

describe("formatUptime", () => {
  it.each([
    [0, "0h"],
    [5, "5h"],
    [23, "23h"],
    [24, "1d 0h"],
    [30, "1d 6h"],
    [49, "2d 1h"],
    [240, "10d 0h"],
    // From a day on, rounded to whole hours before the split, so a day boundary is never
    // written as 24 hours; below a day the number stands as it is.
    [47.6, "2d 0h"],
    [47.4, "1d 23h"],
    [24.4, "1d 0h"],
    [30.5, "1d 7h"],
    [23.7, "23.7h"],
    [5.4, "5.4h"],
  ])("%s hours read %s", (hours, text) => {
    expect(formatUptime(hours)).toBe(text);
  });

  it("gives nothing for a value that is not a number", () => {
    expect(formatUptime(Number.NaN)).toBe("");
    expect(formatUptime("12" as unknown as number)).toBe("");
  });
});

describe("formatTimeAgo", () => {
  const now = Date.UTC(2026, 11, 17, 12, 0, 0);
  it.each([
    [0, "0s"],
    [59, "59s"],
    [60, "1m"],
    [59 * 60 + 59, "59m"],
    [90 * 60, "1h"],
    [23 * 3600 + 3599, "23h"],
    [25 * 3600, "1d"],
    [9 * 86400, "9d"],
    [-5, "0s"],
    [-86400, "0s"],
  ])("%s seconds ago read %s", (secondsAgo, text) => {
    expect(formatTimeAgo(now - secondsAgo * 1000, now)).toBe(text);
  });

  it("rounds to the nearest second", () => {
    expect(formatTimeAgo(now - 59_600, now)).toBe("1m");
    expect(formatTimeAgo(now - 59_400, now)).toBe("59s");
  });

  it("shows a dash for an unreadable time", () => {
    expect(formatTimeAgo(Date.parse("not a date"), now)).toBe("—");
  });
});

describe("stripHtml", () => {
  it("gives the words on one line with single blanks and no markup", () => {
    expect(stripHtml("<p>Hello <b>4.3.4</b> world<br>\n<br>  again </p>")).toBe("Hello 4.3.4 world again");
    expect(stripHtml("<p>First.</p><p>Second<br>line</p><ul><li>one</li><li>two</li></ul>")).toBe(
      "First. Second line one two",
    );
    expect(stripHtml("plain &amp; simple")).toBe("plain & simple");
  });

  // The real webview is checked end to end; here the parse must at least stay out of the page.
  it("runs no handler and adds nothing to the page", async () => {
    const hits: string[] = [];
    (window as unknown as { __hit: (s: string) => void }).__hit = (s) => hits.push(s);
    const before = document.querySelectorAll("img").length;
    const text = stripHtml(
      `<img src="x" onerror="window.__hit('onerror')"><script>window.__hit('script')</script>` +
        `<svg onload="window.__hit('svg')"></svg><p onclick="window.__hit('click')">Read me</p>`,
    );
    await new Promise((r) => setTimeout(r, 20));
    expect(text).toBe("Read me");
    expect(hits).toEqual([]);
    expect(document.querySelectorAll("img").length).toBe(before);
  });

  it("gives the empty text for empty input", () => {
    expect(stripHtml("")).toBe("");
  });
});
