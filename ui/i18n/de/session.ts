// Texts of the "session." keys.
export default {
  "session.checking": "Sitzung wird geprüft…",
  "session.unreachable":
    "Die Website ist gerade nicht erreichbar. Deine Anmeldung bleibt gespeichert: versuche es erneut, sobald sie antwortet.",
  "session.retry": "Erneut versuchen",
} satisfies Record<string, string>;
