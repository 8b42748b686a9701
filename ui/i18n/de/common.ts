// Texts of the "common." keys.
export default {
  "common.loading": "Lädt…",
  "common.cancel": "Abbrechen",
  "common.confirm": "Bestätigen",
  "common.close": "Schließen",
  "common.save": "Speichern",
  "common.error": "Fehler",
  "common.online": "Online",
  "common.offline": "Offline",
  "common.back": "Zurück",
  "common.scrollsSideways": "Breiter Inhalt – mit den Pfeiltasten seitwärts scrollen",
  "common.scrollArea": "Inhalt mit Bildlauf – mit den Pfeiltasten scrollen",
} satisfies Record<string, string>;
