// Texts of the "lb." keys.
export default {
  "lb.col.rating": "Rating",
  "lb.col.record": "Record",
  "lb.col.members": "Members",
  "lb.col.alive": "Alive",
  "lb.pvp.arena2v2": "Arena 2v2",
  "lb.pvp.arena3v3": "Arena 3v3",
  "lb.pvp.solo3v3": "3v3 Solo Shuffle",
  "lb.pvp.solo1v1": "1v1 Solo",
  "lb.pvp.soon": "soon",
  "lb.pvp.placeholderBody":
    "Solo queue backend isn't wired up yet. Leaderboard will light up automatically once the queue records are posted by the core.",
  "lb.pvp.empty": "No teams in this bracket yet.",
  "lb.col.team": "Team",
  "lb.col.winrate": "Win %",
  "lb.raids.contentPatch": "Content patch:",
  "lb.raids.showingFrom": "(showing raids from this patch and earlier)",
  "lb.raids.empty": "No raid progression tracked yet.",
  "lb.raids.patch": "patch {patch}",
  "lb.raids.down": "Down",
  "lb.raids.firstKill": "First kill: {guild} on {date}",
} as const satisfies Record<string, string>;
