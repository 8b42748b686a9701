// Texts of the "lb." keys.
export default {
  "lb.col.rating": "Wertung",
  "lb.col.record": "Bilanz",
  "lb.col.members": "Mitglieder",
  "lb.col.alive": "Lebend",
  "lb.pvp.arena2v2": "Arena 2v2",
  "lb.pvp.arena3v3": "Arena 3v3",
  "lb.pvp.solo3v3": "3v3 Solo-Shuffle",
  "lb.pvp.solo1v1": "1v1 Solo",
  "lb.pvp.soon": "bald",
  "lb.pvp.placeholderBody":
    "Das Solo-Queue-Backend ist noch nicht angebunden. Die Rangliste erscheint automatisch, sobald der Core Queue-Daten meldet.",
  "lb.pvp.empty": "Noch keine Teams in dieser Klasse.",
  "lb.col.team": "Team",
  "lb.col.winrate": "Sieg %",
  "lb.raids.contentPatch": "Content-Patch:",
  "lb.raids.showingFrom": "(zeigt Raids ab diesem Patch und früher)",
  "lb.raids.empty": "Noch kein Raid-Fortschritt erfasst.",
  "lb.raids.patch": "Patch {patch}",
  "lb.raids.down": "Down",
  "lb.raids.firstKill": "Erstkill: {guild} am {date}",
} satisfies Record<string, string>;
