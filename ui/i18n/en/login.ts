// Texts of the "login." keys.
export default {
  "login.title": "Sign in",
  "login.username": "Username",
  "login.password": "Password",
  "login.remember": "Stay signed in",
  "login.submit": "Sign in",
  "login.signing": "Signing in…",
  "login.code2fa": "Authenticator code",
  "login.verify2fa": "Verify",
  "login.checking2fa": "Verifying…",
  "login.signOutFailed": "Sign-out failed",
} as const satisfies Record<string, string>;
