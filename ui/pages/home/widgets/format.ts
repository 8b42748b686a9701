// Text helpers of the home widgets: uptime, relative times and plain-text previews.

/**
 * Uptime in hours as "5h", "5.4h" or "1d 6h". From a day on, the hours are rounded to whole hours
 * before the split, so a fraction just under a day boundary moves to the next day ("2d 0h")
 * instead of reading "1d 24h". A value that is not a finite number gives the empty text.
 */
export function formatUptime(hours: number): string {
  if (typeof hours !== "number" || !Number.isFinite(hours)) return "";
  if (hours < 24) return `${hours}h`;
  // Rounded before the split, so a day boundary never reads "1d 24h" (47.6 gives 2d 0h).
  const h = Math.round(hours);
  const d = Math.floor(h / 24);
  return `${d}d ${h - 24 * d}h`;
}

/** Whole seconds from `t` (epoch milliseconds) to now, never negative; NaN for an unreadable time. */
export function secondsSince(t: number, now: number = Date.now()): number {
  if (!Number.isFinite(t)) return Number.NaN;
  return Math.max(0, Math.round((now - t) / 1000));
}

/** The largest whole unit of a number of seconds: "59s", "1m", "1h", "1d"; null for NaN. */
export function compactAge(s: number): string | null {
  if (!Number.isFinite(s)) return null;
  if (s < 60) return `${s}s`;
  const m = Math.floor(s / 60);
  if (m < 60) return `${m}m`;
  const h = Math.floor(m / 60);
  if (h < 24) return `${h}h`;
  return `${Math.floor(h / 24)}d`;
}

/** How long ago `t` (epoch milliseconds) was: "59s", "1m", "1h", "1d"; "—" for an unreadable time. */
export function formatTimeAgo(t: number, now: number = Date.now()): string {
  return compactAge(secondsSince(t, now)) ?? "—";
}

/**
 * Plain text of web-site HTML from an inert parse: nothing runs, nothing loads. The source text of
 * script and style elements is no reading matter, so it stays out of the preview, and blocks are
 * kept apart by a blank.
 */
export function stripHtml(html: string): string {
  if (!html) return "";
  const doc = new DOMParser().parseFromString(html, "text/html");
  for (const el of doc.querySelectorAll("script, style, template, noscript")) el.remove();
  // Paragraphs, list items and line breaks end a word even where the markup has no blank.
  for (const el of doc.querySelectorAll("br, p, div, li, tr, td, th, h1, h2, h3, h4, h5, h6, blockquote, pre, hr"))
    el.after(" ");
  return (doc.body?.textContent ?? "").replace(/\s+/g, " ").trim();
}
