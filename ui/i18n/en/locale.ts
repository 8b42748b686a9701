// Texts of the "locale." keys.
export default {
  "locale.title": "Choose your language",
  "locale.subtitle": "You can change this later in Settings.",
  "locale.continue": "Continue",
  "locale.englishName": "English",
  "locale.germanName": "Deutsch",
} as const satisfies Record<string, string>;
