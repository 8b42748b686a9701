import { compactAge, secondsSince } from "../home/widgets/format";

/** The live feed's relative time: "59s ago", "1m ago", "1h ago", "1d ago"; "—" for an unreadable time. */
export function formatAgo(t: number, now: number = Date.now()): string {
  const text = compactAge(secondsSince(t, now));
  return text === null ? "—" : `${text} ago`;
}
