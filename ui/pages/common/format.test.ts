import { describe, expect, it } from "vitest";
import { formatBytes, formatEta } from "./format";

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1_048_575, "1024.0 KB"],
    [1_572_864, "1.5 MB"],
    [1_073_741_823, "1024.0 MB"],
    [1_073_741_824, "1.00 GB"],
    [20_401_094_656, "19.00 GB"],
  ])("%d bytes → %s", (n, text) => {
    expect(formatBytes(n)).toBe(text);
  });
});

describe("formatEta", () => {
  it.each([
    [5_000, 100, "50s"],
    [6_000, 100, "1m 0s"],
    [366_000, 100, "1h 1m"],
    [100, 0, "—"],
    [100, -5, "—"],
    [0, 100, "0s"],
    [150, 100, "2s"],
    [149, 100, "1s"],
    [-500, 100, "0s"],
    [5_940, 100, "59s"],
    [359_900, 100, "59m 59s"],
    [360_000, 100, "1h 0m"],
  ])("(%d, %d) → %s", (remaining, rate, text) => {
    expect(formatEta(remaining, rate)).toBe(text);
  });
});
