import { describe, expect, it } from "vitest";

// With compositing, the repaint that an image decoded in the background asks for once it is ready
// covers only the picture's box. A picture with a glow of its own (a drop-shadow filter, drawn
// around it) would keep the glow as first drawn without the picture outside that box: cut off
// square until the window is resized. Such a picture is decoded before it is first drawn.
const sources = import.meta.glob(["../**/*.tsx", "!../node_modules/**", "!../dist/**", "!../**/*.test.tsx"], {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;

/** The opening tags of the pictures in a source, e.g. `<img src="/logo.png" className="h-12" />`. */
const pictureTags = (source: string) => [...source.matchAll(/<img\b[^>]*?\/?>/g)].map((m) => m[0]);

describe("a picture with a glow", () => {
  it("reads the picture tags of a source", () => {
    expect(pictureTags('<span>\n  <img\n    src="/a.png"\n    className="h-4 drop-shadow-md"\n  />\n</span>')).toEqual([
      '<img\n    src="/a.png"\n    className="h-4 drop-shadow-md"\n  />',
    ]);
  });

  it("is decoded before it is first drawn", () => {
    const glowing = Object.entries(sources).flatMap(([path, text]) =>
      pictureTags(text)
        .filter((tag) => /drop-shadow/.test(tag))
        .map((tag) => ({ path, tag })),
    );
    expect(glowing.map((g) => g.path).sort()).toEqual(["../pages/frame/AppLayout.tsx", "../pages/login/LoginPage.tsx"]);
    expect(glowing.filter((g) => !/\bdecoding="sync"/.test(g.tag)).map((g) => `${g.path}: ${g.tag}`)).toEqual([]);
  });
});
