// Small pure helpers of the settings page, kept apart so that their edge cases are tested alone.

/** "brisvale-wtf-YYYY-MM-DD.zip" for the UTC calendar day of `now` (never the local one). */
export function defaultBackupName(now: Date = new Date()): string {
  const y = String(now.getUTCFullYear()).padStart(4, "0");
  const m = String(now.getUTCMonth() + 1).padStart(2, "0");
  const d = String(now.getUTCDate()).padStart(2, "0");
  return `brisvale-wtf-${y}-${m}-${d}.zip`;
}

/** Launch options as separate arguments: split on runs of white space, empty pieces dropped. */
export function parseLaunchArgs(text: string): string[] {
  return text
    .split(/\s+/)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "");
}

/**
 * A date text of the web API in the webview's default local date-and-time form; "—" for a text
 * the date parser cannot read, so the page never shows "Invalid Date".
 */
export function formatDateTime(text: unknown): string {
  if (typeof text !== "string" && typeof text !== "number") return "—";
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? "—" : date.toLocaleString();
}
