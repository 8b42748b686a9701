// Texts of the "leaderboards." keys.
export default {
  "leaderboards.title": "Leaderboards",
  "leaderboards.subtitle": "Competitive rankings across every endgame mode on Brisvale.",
  "leaderboards.tabMplus": "Mythic+",
  "leaderboards.tabPvp": "PvP",
  "leaderboards.tabRaids": "Raid progression",
  "leaderboards.cardLabel": "Leaderboard",
} as const satisfies Record<string, string>;
