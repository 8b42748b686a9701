// Texts of the "characters." keys.
export default {
  "characters.loading": "Loading characters…",
  "characters.empty": "No characters on this account yet.",
  "characters.summary": "{count} character{plural} · click to open armory",
} as const satisfies Record<string, string>;
