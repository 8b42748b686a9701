// Texts of the "widget." keys.
export default {
  "widget.serverStatus": "Server status",
  "widget.population": "Online:",
  "widget.uptime": "Uptime:",
  "widget.news": "News",
  "widget.noNews": "No news.",
  "widget.pinned": "Pinned",
  "widget.affixes": "Mythic+ affixes",
  "widget.week": "Week {week}",
  "widget.waitingRotation": "Waiting for the next rotation.",
  "widget.fullRotation": "Full rotation →",
  "widget.pulse": "Server pulse",
  "widget.noPulse": "Quiet right now.",
  "widget.viewPulse": "Full feed →",
  "widget.topGuilds": "Top guilds",
  "widget.noGuilds": "No guilds tracked.",
  "widget.members": "members",
} as const satisfies Record<string, string>;
