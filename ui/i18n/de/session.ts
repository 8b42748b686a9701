// Texts of the "session." keys.
export default {
  "session.checking": "Sitzung wird geprüft…",
} satisfies Record<string, string>;
