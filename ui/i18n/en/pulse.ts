// Texts of the "pulse." keys.
export default {
  "pulse.eyebrow": "Live feed",
  "pulse.title": "Server pulse",
  "pulse.subtitle": "Recent boss kills and new guilds across Ashmoor.",
  "pulse.empty": "Nothing's happened in the last week. Go make some history.",
} as const satisfies Record<string, string>;
