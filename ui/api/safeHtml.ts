// Web-site HTML (news bodies, changelog entries, item tooltips) is shown only after it passes an
// allow-list, and its links leave the launcher's window for the system browser.

import DOMPurify from "dompurify";
import { appConfig } from "../config";
import { openExternal } from "./facilities";

/** Elements that are never kept, on top of DOMPurify's defaults (which already drop script). */
const FORBID_TAGS = [
  "iframe",
  "frame",
  "frameset",
  "form",
  "input",
  "button",
  "textarea",
  "select",
  "base",
  "meta",
  "link",
  "style",
  "object",
  "embed",
  "applet",
  "template",
];
const FORBID_ATTR = ["style", "formaction", "action", "srcdoc", "ping"];

/**
 * The only class names web-site HTML keeps: those the style sheet gives item tooltips (quality and
 * class colours, money, sockets). Any other name would reach the launcher's own utility classes
 * (`fixed inset-0 z-50` lays a link over the whole window).
 */
export const SERVER_HTML_CLASSES: ReadonlySet<string> = new Set([
  "q",
  ...["q0", "q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q10"],
  ...["c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c11"],
  "indent",
  "whtt-extra",
  "whtt-sellprice",
  "moneygold",
  "moneysilver",
  "moneycopper",
  "socket-meta",
  "socket-red",
  "socket-yellow",
  "socket-blue",
]);

const purifier = DOMPurify(window);
purifier.addHook("uponSanitizeAttribute", (_node, data) => {
  if (data.attrName !== "class") return;
  const kept = data.attrValue.split(/\s+/).filter((name) => SERVER_HTML_CLASSES.has(name));
  if (kept.length > 0) data.attrValue = kept.join(" ");
  else data.keepAttr = false;
});

/**
 * Sanitised markup: formatting, pictures and links stay; anything that runs or reshapes the page
 * goes, class names included unless the tooltip style names them.
 */
export function sanitizeHtml(html: string | null | undefined): string {
  if (!html) return "";
  return purifier.sanitize(html, {
    FORBID_TAGS,
    FORBID_ATTR,
    ALLOW_DATA_ATTR: false,
    // Links are handled by openLinkOutside; a target would only ask the webview for a window.
    ADD_ATTR: [],
    RETURN_TRUSTED_TYPE: false,
  }) as unknown as string;
}

/** Plain text of web-site HTML, taken from an inert parse that runs and loads nothing. */
export function htmlToText(html: string | null | undefined): string {
  if (!html) return "";
  const doc = new DOMParser().parseFromString(html, "text/html");
  return (doc.body?.textContent ?? "").replace(/\s+/g, " ").trim();
}

/** The absolute http(s) address a web-site link points at, or null for anything else. */
export function externalLinkTarget(href: string | null): string | null {
  if (!href) return null;
  try {
    const url = new URL(href, appConfig.cmsBase + "/");
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}

/**
 * Click handler for a container of sanitised HTML: a click on a link (an `a` or an image map's
 * `area`) never navigates the launcher's window; http and https links open in the system browser.
 */
export function openLinkOutside(event: { target: EventTarget | null; preventDefault(): void }): void {
  const start = event.target as Element | null;
  // An image map's areas are links too.
  const anchor = start && typeof start.closest === "function" ? start.closest("a, area") : null;
  if (!anchor) return;
  event.preventDefault();
  const target = externalLinkTarget(anchor.getAttribute("href"));
  if (target) openExternal(target).catch((e) => console.warn("could not open link:", e));
}
