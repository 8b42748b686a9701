// Texts of the "widget." keys.
export default {
  "widget.serverStatus": "Serverstatus",
  "widget.population": "Online:",
  "widget.uptime": "Laufzeit:",
  "widget.news": "Neuigkeiten",
  "widget.noNews": "Keine Neuigkeiten.",
  "widget.pinned": "Angeheftet",
  "widget.affixes": "Mythic+ Affixe",
  "widget.week": "Woche {week}",
  "widget.waitingRotation": "Warte auf die nächste Rotation.",
  "widget.fullRotation": "Vollständige Rotation →",
  "widget.pulse": "Server-Geschehen",
  "widget.noPulse": "Gerade ist es ruhig.",
  "widget.viewPulse": "Alle Ereignisse →",
  "widget.topGuilds": "Top-Gilden",
  "widget.noGuilds": "Keine Gilden erfasst.",
  "widget.members": "Mitglieder",
} satisfies Record<string, string>;
