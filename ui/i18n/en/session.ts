// Texts of the "session." keys.
export default {
  "session.checking": "Checking session…",
  "session.unreachable": "The web site cannot be reached right now. Your sign-in is kept: try again once it answers.",
  "session.retry": "Try again",
} as const satisfies Record<string, string>;
