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

/** Where a quoted text that opens at `at` ends (just past its closing quote). */
function pastQuote(source: string, at: number): number {
  const end = source.indexOf(source[at], at + 1);
  return end === -1 ? source.length : end + 1;
}

/**
 * The JSX opening tags of a source with their element names, e.g. `<PictureOr src={a} fallback={<b>x</b>} />`
 * named "PictureOr". A tag ends at the first `>` outside quotes and braces, so arrows and markup
 * inside attribute values stay part of it.
 */
function openingTags(source: string): Array<{ name: string; tag: string }> {
  const tags: Array<{ name: string; tag: string }> = [];
  for (const start of source.matchAll(/<([A-Za-z][\w.]*)(?=[\s/>])/g)) {
    const from = start.index ?? 0;
    let depth = 0;
    let i = from + start[0].length;
    while (i < source.length) {
      const c = source[i];
      if (c === '"' || c === "'" || c === "`") {
        i = pastQuote(source, i);
        continue;
      }
      if (c === "{") depth++;
      else if (c === "}") depth--;
      else if (c === ">" && depth === 0) break;
      i++;
    }
    tags.push({ name: start[1], tag: source.slice(from, i + 1) });
  }
  return tags;
}

/** The components (function Name …) of a source, each with its own text up to the next one. */
function components(source: string): Array<{ name: string; body: string }> {
  const heads = [...source.matchAll(/\bfunction\s+([A-Z]\w*)\s*\(/g)];
  return heads.map((head, k) => ({
    name: head[1],
    body: source.slice(head.index, k + 1 < heads.length ? heads[k + 1].index : undefined),
  }));
}

/**
 * The elements that draw a picture: `img`, and every component that draws one of them (PictureOr,
 * FallbackImage and whatever wraps those), found over and over until no new one turns up.
 */
function pictureElements(texts: readonly string[]): Set<string> {
  const found = new Set(["img"]);
  const all = texts.flatMap(components);
  for (let grown = true; grown;) {
    grown = false;
    for (const { name, body } of all) {
      if (found.has(name) || !openingTags(body).some((t) => found.has(t.name))) continue;
      found.add(name);
      grown = true;
    }
  }
  return found;
}

describe("a picture with a glow", () => {
  it("reads the opening tags, and the components that draw a picture", () => {
    expect(openingTags('<span>\n  <img\n    src="/a.png"\n    className="h-4 drop-shadow-md"\n  />\n</span>')).toEqual([
      { name: "span", tag: "<span>" },
      { name: "img", tag: '<img\n    src="/a.png"\n    className="h-4 drop-shadow-md"\n  />' },
    ]);
    const glowing = '<PictureOr src={a} fallback={<b>x</b>} onError={() => x > 1} className="drop-shadow" />';
    expect(openingTags(glowing)[0]).toEqual({ name: "PictureOr", tag: glowing });
    const wrapped = [
      "export function Pic(p: P) { return <img {...p} />; }",
      "function Badge() { return <Pic src={s} />; }\nfunction Plain() { return <div />; }",
    ];
    expect([...pictureElements(wrapped)].sort()).toEqual(["Badge", "Pic", "img"]);
  });

  it("is decoded before it is first drawn, whichever element draws it", () => {
    const pictures = pictureElements(Object.values(sources));
    expect(pictures).toContain("PictureOr");
    expect(pictures).toContain("FallbackImage");
    const glowing = Object.entries(sources).flatMap(([path, text]) =>
      openingTags(text)
        .filter((t) => pictures.has(t.name) && /drop-shadow/.test(t.tag))
        .map((t) => ({ path, tag: t.tag })),
    );
    expect(glowing.map((g) => g.path).sort()).toEqual(["../pages/frame/AppLayout.tsx", "../pages/login/LoginPage.tsx"]);
    expect(glowing.filter((g) => !/\bdecoding="sync"/.test(g.tag)).map((g) => `${g.path}: ${g.tag}`)).toEqual([]);
  });
});
