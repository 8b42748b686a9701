// Texts of the "locale." keys.
export default {
  "locale.title": "Sprache wählen",
  "locale.subtitle": "Du kannst das später in den Einstellungen ändern.",
  "locale.continue": "Weiter",
  "locale.englishName": "English",
  "locale.germanName": "Deutsch",
} satisfies Record<string, string>;
