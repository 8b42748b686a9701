import { describe, expect, it } from "vitest";

// Only ui/api may touch the host interface; everything else goes through its wrappers.
const sources = import.meta.glob(["../**/*.{ts,tsx}", "!../node_modules/**", "!../dist/**"], {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;

const TOUCHES_HOST = /window\s*(\?\.|\.)\s*brisvale\b|\[\s*["'`]brisvale["'`]\s*\]|\bbrisvale\?*\s*:\s*BrisvaleBridge/;
const ALLOWED = (path: string) =>
  path.startsWith("../api/") || path === "./fakeBridge.ts" || path === "./bridgeBoundary.test.ts";

describe("host bridge boundary", () => {
  it("recognises the ways code reaches the host interface", () => {
    expect(Object.keys(sources).length).toBeGreaterThan(30);
    expect(TOUCHES_HOST.test(sources["../api/bridge.ts"])).toBe(true);
    for (const line of [
      "window.brisvale.invoke('x')",
      "window?.brisvale",
      'window["brisvale"]',
      "(window as { brisvale: BrisvaleBridge })",
    ]) {
      expect(TOUCHES_HOST.test(line), line).toBe(true);
    }
    expect(TOUCHES_HOST.test('const host = "patch.brisvale-wow.com"')).toBe(false);
  });

  it("finds no use of window.brisvale outside ui/api and the test fake", () => {
    const offenders = Object.entries(sources)
      .filter(([path, text]) => !ALLOWED(path) && TOUCHES_HOST.test(text))
      .map(([path]) => path);
    expect(offenders).toEqual([]);
  });
});
