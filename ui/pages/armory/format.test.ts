import { describe, expect, it } from "vitest";
import { formatCount, formatPlayedTime, formatRunTime, isNotFoundError } from "./format";
import { placeTooltip } from "./tooltipPlacement";

describe("formatPlayedTime", () => {
  it.each<[number | undefined | null, string]>([
    [undefined, "0m"],
    [null, "0m"],
    [0, "0m"],
    [59, "0m"],
    [3599, "59m"],
    [3600, "1h"],
    [7200, "2h"],
    [86399, "23h"],
    [86400, "1d 0h"],
    [90000, "1d 1h"],
    [1_000_000, "11d 13h"],
  ])("%s s reads %s", (s, text) => {
    expect(formatPlayedTime(s)).toBe(text);
  });
});

describe("formatRunTime", () => {
  it.each<[number | undefined | null, string]>([
    [undefined, "—"],
    [0, "—"],
    [1_234_567, "20:35"],
    [59_500, "1:00"],
    [61_000, "1:01"],
    [9_400, "0:09"],
    [3_600_000, "60:00"],
  ])("%s ms reads %s", (ms, text) => {
    expect(formatRunTime(ms)).toBe(text);
  });
});

describe("the 404 rule", () => {
  it.each([
    ['CMS returned 404: {"error":"not_found"}', true],
    ["404", true],
    ["status 404", true],
    ["(404)", true],
    ["CMS returned 500: boom", false],
    ["CMS returned 4040: odd", false],
    ["error a404 b", false],
    ["x_404", false],
    ["14040", false],
  ])("%j -> %s", (text, expected) => {
    expect(isNotFoundError(text)).toBe(expected);
  });
});

describe("formatCount", () => {
  it.each<[unknown, string]>([
    [1234567, "1,234,567"],
    [999, "999"],
    [0, "0"],
    [undefined, "0"],
  ])("%s -> %s", (n, text) => {
    expect(formatCount(n)).toBe(text);
  });
});

describe("tooltip placement", () => {
  const W = 1280;
  const H = 800;
  it.each([
    [
      "right of the anchor by default",
      { left: 100, top: 200, right: 156 },
      { width: 300, height: 200 },
      { left: 166, top: 200 },
    ],
    [
      "left of an anchor near the right edge",
      { left: 1100, top: 200, right: 1156 },
      { width: 300, height: 200 },
      { left: 790, top: 200 },
    ],
    [
      "lifted to end 12 px above the bottom",
      { left: 100, top: 700, right: 156 },
      { width: 300, height: 300 },
      { left: 166, top: 488 },
    ],
    [
      "never above 12 px from the top",
      { left: 100, top: 5, right: 156 },
      { width: 300, height: 900 },
      { left: 166, top: 12 },
    ],
    ["never left of 12 px", { left: 50, top: 100, right: 1200 }, { width: 380, height: 100 }, { left: 12, top: 100 }],
  ])("%s", (_name, anchor, box, expected) => {
    expect(placeTooltip(anchor, box, W, H)).toEqual(expected);
  });

  it("a box that just fits stays on the right", () => {
    // 156 + 10 + 1102 = 1268 = W - 12
    expect(placeTooltip({ left: 100, top: 0, right: 156 }, { width: 1102, height: 10 }, W, H).left).toBe(166);
    expect(placeTooltip({ left: 100, top: 0, right: 156 }, { width: 1103, height: 10 }, W, H).left).toBe(12);
  });
});
