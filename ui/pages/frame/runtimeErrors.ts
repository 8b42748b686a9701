// Last-resort display of errors outside rendering: a banner at the top of the window.

import { watchScrollArea } from "../common/useScrollArea";

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) =>
    c === "&" ? "&amp;" : c === "<" ? "&lt;" : c === ">" ? "&gt;" : c === '"' ? "&quot;" : "&#39;",
  );
}

const BANNER_ID = "brisvale-runtime-banner";
const MAX_ENTRIES = 5;

function bannerElement(): HTMLElement {
  let banner = document.getElementById(BANNER_ID);
  if (!banner) {
    banner = document.createElement("div");
    banner.id = BANNER_ID;
    Object.assign(banner.style, {
      position: "fixed",
      top: "0",
      left: "0",
      right: "0",
      zIndex: "9999",
      maxHeight: "40vh",
      overflow: "auto",
      background: "rgba(80,0,0,0.92)",
      color: "#fecaca",
      font: "12px/1.4 ui-monospace, SFMono-Regular, Menlo, Monaco, Consolas, monospace",
      padding: "10px 14px",
      borderBottom: "1px solid #7f1d1d",
    });
    document.body.appendChild(banner);
    // Beyond its height it scrolls: with nothing to focus in it, it is a Tab stop itself.
    watchScrollArea(banner, "Runtime errors");
  }
  return banner;
}

export function showRuntimeError(source: string, error: unknown, extra?: unknown): void {
  try {
    console.error(`[runtime:${source}]`, error, extra);
  } catch {
    // Even the console may be gone while the page unloads.
  }
  try {
    const banner = bannerElement();
    const err = error as { message?: unknown; stack?: unknown } | null;
    const message =
      err && typeof err === "object" && typeof err.message === "string" && err.message ? err.message : String(error);
    const stack = err && typeof err === "object" && typeof err.stack === "string" ? err.stack : "";
    // Built node by node with the texts escaped: the page's policy admits no inline style
    // attributes, and nothing in an error may ever become markup.
    const entry = document.createElement("div");
    entry.style.marginBottom = "6px";
    const heading = document.createElement("div");
    heading.style.color = "#fca5a5";
    heading.style.fontWeight = "600";
    heading.innerHTML = `[${escapeHtml(source)}] ${escapeHtml(message)}`;
    entry.appendChild(heading);
    const block = (text: string) => {
      const pre = document.createElement("pre");
      pre.style.whiteSpace = "pre-wrap";
      pre.style.margin = "2px 0";
      pre.innerHTML = escapeHtml(text);
      entry.appendChild(pre);
    };
    if (extra !== undefined) block(typeof extra === "string" ? extra : JSON.stringify(extra));
    if (stack) block(stack);
    banner.insertBefore(entry, banner.firstChild);
    while (banner.childElementCount > MAX_ENTRIES && banner.lastElementChild)
      banner.removeChild(banner.lastElementChild);
  } catch {
    // The console line above is the record; the banner is best effort.
  }
}

export function installRuntimeErrorListeners(): void {
  window.addEventListener("error", (event) => {
    showRuntimeError("window.error", event.error ?? event.message, {
      filename: event.filename,
      lineno: event.lineno,
      colno: event.colno,
    });
  });
  window.addEventListener("unhandledrejection", (event) => {
    showRuntimeError("unhandledrejection", event.reason);
  });
}
