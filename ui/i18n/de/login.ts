// Texts of the "login." keys.
export default {
  "login.title": "Anmelden",
  "login.username": "Benutzername",
  "login.password": "Passwort",
  "login.remember": "Angemeldet bleiben",
  "login.submit": "Anmelden",
  "login.signing": "Anmeldung läuft…",
  "login.code2fa": "Authenticator-Code",
  "login.verify2fa": "Bestätigen",
  "login.checking2fa": "Wird geprüft…",
  "login.signOutFailed": "Abmelden fehlgeschlagen",
} satisfies Record<string, string>;
