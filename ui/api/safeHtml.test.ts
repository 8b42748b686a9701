import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { appConfig } from "../config";
import styles from "../styles.css?raw";
import { SERVER_HTML_CLASSES, externalLinkTarget, htmlToText, openLinkOutside, sanitizeHtml } from "./safeHtml";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

describe("sanitizeHtml removes what runs or reshapes the page", () => {
  it.each([
    ["script element", "<p>a</p><script>alert(1)</script>", "<script"],
    ["event attribute", '<img src="x.png" onerror="alert(1)">', "onerror"],
    ["click attribute", '<b onclick="steal()">x</b>', "onclick"],
    ["script address", '<a href="javascript:alert(1)">x</a>', "javascript:"],
    ["script address with tricks", '<a href=" JaVaScRiPt:alert(1)">x</a>', "alert"],
    ["iframe", '<iframe src="https://evil.example"></iframe>', "<iframe"],
    ["form", '<form action="https://evil.example"><input name="p"></form>', "<form"],
    ["input", '<input type="password">', "<input"],
    ["base", '<base href="https://evil.example/">', "<base"],
    ["meta refresh", '<meta http-equiv="refresh" content="0;url=https://evil.example">', "<meta"],
    ["style element", "<style>body{display:none}</style>", "<style"],
    ["style attribute", '<p style="position:fixed;inset:0">x</p>', "position:fixed"],
    ["object", '<object data="x.swf"></object>', "<object"],
    ["embed", '<embed src="x.swf">', "<embed"],
    ["svg script", "<svg><script>alert(1)</script></svg>", "<script"],
  ])("%s", (_name, html, forbidden) => {
    expect(sanitizeHtml(html).toLowerCase()).not.toContain(forbidden.toLowerCase());
  });
});

describe("sanitizeHtml keeps formatting and links", () => {
  it.each([
    ["<p>Hello <b>bold</b> <i>it</i> <strong>s</strong> <em>e</em></p>"],
    ["<ul><li>one</li><li>two</li></ul>"],
    ["<ol><li>one</li></ol>"],
    ['<a href="https://brisvale-wow.com/news/1">read</a>'],
    ['<img src="https://cdn.example/x.png" alt="x">'],
    ["<code>/reload</code><hr>"],
    ['<table><tbody><tr><td class="q4">Epic</td></tr></tbody></table>'],
    ['<span class="moneygold">5</span>'],
  ])("%s", (html) => {
    expect(sanitizeHtml(html)).toBe(html);
  });

  it("gives the empty text for nothing", () => {
    expect(sanitizeHtml(null)).toBe("");
    expect(sanitizeHtml(undefined)).toBe("");
  });
});

describe("class names of web-site HTML", () => {
  it.each([
    [
      "the launcher's layout classes on a link",
      '<a href="https://x.example/" class="fixed inset-0 z-50 bg-neutral-950">Session expired</a>',
      '<a href="https://x.example/">Session expired</a>',
    ],
    [
      "a transparent cover",
      '<a href="https://x.example/" class="fixed inset-0 z-50 opacity-0">x</a>',
      '<a href="https://x.example/">x</a>',
    ],
    [
      "a tooltip colour beside a layout class",
      '<span class="absolute q4 top-0">Epic</span>',
      '<span class="q4">Epic</span>',
    ],
    ["tooltip classes only", '<div class="whtt-extra indent">x</div>', '<div class="whtt-extra indent">x</div>'],
    ["a news-body lookalike", '<p class="news-body">x</p>', "<p>x</p>"],
  ])("%s", (_name, html, kept) => {
    expect(sanitizeHtml(html)).toBe(kept);
  });

  it("keeps exactly the class names the style sheet gives item tooltips", () => {
    const styled = new Set([...styles.matchAll(/\.wh-tooltip \.([\w-]+)/g)].map((m) => m[1]));
    expect([...SERVER_HTML_CLASSES].sort()).toEqual([...styled].sort());
  });
});

describe("htmlToText", () => {
  it("reads text without running or loading anything", () => {
    (window as unknown as { __ran?: boolean }).__ran = false;
    const text = htmlToText(
      '<p>Patch <b>4.3.4</b></p><img src="x" onerror="window.__ran=true"><script>window.__ran=true</script>',
    );
    expect(text).toContain("Patch 4.3.4");
    expect((window as unknown as { __ran?: boolean }).__ran).toBe(false);
  });
});

describe("links of web-site HTML", () => {
  it.each([
    ["https://www.example.com/item=1", "https://www.example.com/item=1"],
    ["http://vote.example/site", "http://vote.example/site"],
    ["/news/5", `${appConfig.cmsBase}/news/5`],
    ["javascript:alert(1)", null],
    ["file:///etc/passwd", null],
    ["mailto:gm@example.com", null],
    [null, null],
  ])("%s opens %s", (href, target) => {
    expect(externalLinkTarget(href)).toBe(target);
  });

  it.each([
    ["a link's inner text", '<p>See <a href="https://forum.example/t/1"><b>the thread</b></a></p>', "b"],
    [
      "an image-map area",
      '<img src="map.png" usemap="#m"><map name="m"><area shape="rect" coords="0,0,9,9" href="https://forum.example/t/1"></map>',
      "area",
    ],
  ])("a click on %s goes to the system browser and keeps the window where it is", async (_n, html, clicked) => {
    const host = document.createElement("div");
    host.innerHTML = sanitizeHtml(html);
    document.body.appendChild(host);
    expect(host.querySelector(clicked)).not.toBeNull();
    let prevented = false;
    openLinkOutside({ target: host.querySelector(clicked), preventDefault: () => (prevented = true) });
    await Promise.resolve();
    expect(prevented).toBe(true);
    expect(bridge.openedUrls).toEqual(["https://forum.example/t/1"]);
    host.remove();
  });

  it("swallows a click on a script link without opening anything", () => {
    const a = document.createElement("a");
    a.setAttribute("href", "javascript:alert(1)");
    let prevented = false;
    openLinkOutside({ target: a, preventDefault: () => (prevented = true) });
    expect(prevented).toBe(true);
    expect(bridge.openedUrls).toEqual([]);
  });

  it("leaves clicks outside links alone", () => {
    let prevented = false;
    openLinkOutside({ target: document.createElement("p"), preventDefault: () => (prevented = true) });
    expect(prevented).toBe(false);
  });
});
