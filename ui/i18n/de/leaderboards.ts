// Texts of the "leaderboards." keys.
export default {
  "leaderboards.title": "Ranglisten",
  "leaderboards.subtitle": "Wettbewerbsranglisten für jeden Endgame-Modus auf Brisvale.",
  "leaderboards.tabMplus": "Mythic+",
  "leaderboards.tabPvp": "PvP",
  "leaderboards.tabRaids": "Raid-Fortschritt",
  "leaderboards.cardLabel": "Rangliste",
} satisfies Record<string, string>;
