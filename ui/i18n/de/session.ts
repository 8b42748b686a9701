// Texts of the "session." keys.
export default {
  "session.checking": "Sitzung wird geprüft…",
  "session.unreachable":
    "Die Website ist gerade nicht erreichbar. Deine Anmeldung bleibt gespeichert: versuche es erneut, sobald sie antwortet, oder melde dich ab.",
  "session.unexpectedStatus":
    "Die Website hat anders geantwortet, als der Launcher erwartet (Status {status}). Deine Anmeldung bleibt gespeichert, bis du entscheidest: versuche es erneut oder melde dich ab.",
  "session.notApi":
    "Die Website hat anders geantwortet, als der Launcher erwartet (keine Antwort der Schnittstelle der Website). Deine Anmeldung bleibt gespeichert, bis du entscheidest: versuche es erneut oder melde dich ab.",
  "session.retry": "Erneut versuchen",
  "session.signOut": "Abmelden",
} satisfies Record<string, string>;
