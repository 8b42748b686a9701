// The Mythic+ board's tab and its mirror in the address's `tab` query parameter.

export type MplusTab = "leaderboard" | "affixes" | "dungeons";

export const MPLUS_TABS: readonly MplusTab[] = ["leaderboard", "affixes", "dungeons"];

/** "affixes" and "dungeons" select those tabs; any other value, or none, the leaderboard. */
export function parseMplusTab(value: string | null): MplusTab {
  return value === "affixes" || value === "dungeons" ? value : "leaderboard";
}

/** The query with `tab` set for the tab (removed for the leaderboard); other parameters stay. */
export function queryForTab(current: URLSearchParams, tab: MplusTab): URLSearchParams {
  const next = new URLSearchParams(current);
  if (tab === "leaderboard") next.delete("tab");
  else next.set("tab", tab);
  return next;
}
