// Texts of the "session." keys.
export default {
  "session.checking": "Checking session…",
  "session.unreachable":
    "The web site cannot be reached right now. Your sign-in is kept: try again once it answers, or sign out.",
  "session.unexpectedStatus":
    "The web site answered in a way the launcher did not expect (status {status}). Your sign-in is kept until you choose: try again, or sign out.",
  "session.notApi":
    "The web site answered in a way the launcher did not expect (not an answer of the web site's API). Your sign-in is kept until you choose: try again, or sign out.",
  "session.retry": "Try again",
  "session.signOut": "Sign out",
} as const satisfies Record<string, string>;
