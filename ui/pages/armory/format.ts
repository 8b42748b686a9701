// Number and time texts of the armory sheet.

const enUS = new Intl.NumberFormat("en-US");

/** A number with en-US digit grouping (1,234,567); a missing value reads 0. */
export function formatCount(value: unknown): string {
  if (typeof value === "number" && Number.isFinite(value)) return enUS.format(value);
  if (typeof value === "string" && value.trim() !== "") return value;
  return "0";
}

/** Time played: "0m", "59m", "23h", "1d 0h". */
export function formatPlayedTime(seconds: number | null | undefined): string {
  if (!seconds || !Number.isFinite(seconds)) return "0m";
  const hours = Math.floor(seconds / 3600);
  if (hours === 0) return `${Math.floor(seconds / 60)}m`;
  if (hours < 24) return `${hours}h`;
  return `${Math.floor(hours / 24)}d ${hours % 24}h`;
}

/** A dungeon run's time as minutes and seconds ("20:35"); "—" when there is none. */
export function formatRunTime(ms: number | null | undefined): string {
  if (!ms || !Number.isFinite(ms)) return "—";
  const total = Math.round(ms / 1000);
  const seconds = total % 60;
  return `${Math.floor(total / 60)}:${seconds < 10 ? "0" : ""}${seconds}`;
}

/** True when an error text carries the status 404 as a word of its own (not 4040 or a404). */
export function isNotFoundError(text: string): boolean {
  return /(?<![0-9A-Za-z_])404(?![0-9A-Za-z_])/.test(text);
}
