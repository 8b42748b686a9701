// Texts of the "session." keys.
export default {
  "session.checking": "Checking session…",
} as const satisfies Record<string, string>;
