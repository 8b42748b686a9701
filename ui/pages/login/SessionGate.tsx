import { useEffect, useState, type ReactNode } from "react";
import { Navigate } from "react-router-dom";
import { authLogout, cmsApi, hasSessionToken, isSessionEndingError } from "../../api/cms";
import { useTranslate } from "../../i18n/useTranslate";
import { isCurrentSession, sessionMark, useAuthStore } from "../../stores/auth";

/** What a check found: signed in, signed out, or a stored session the web site could not confirm. */
export type GateVerdict = "in" | "out" | "unreachable";

interface GateState {
  settled: boolean;
  verdict: GateVerdict;
}

/**
 * One check of the stored session: is there a cookie, whose account is it, is it an
 * administrator. An account request that the site answers with the end of the session signs out
 * natively so a dead cookie does not linger. Any other failure (the site down, a server error, a
 * reply that is no account) says nothing of the cookie: it is kept, and the verdict is
 * "unreachable", so that the player gets in without typing once the site answers.
 *
 * Every answer acts only for the session the check was asked in: once another sign-in or a
 * sign-out has been sent, the cookie it finds, the account it names or its failure belong to a
 * session that is over, and signing out or signing in on their word would act on the next
 * account (the new sign-in's cookie may be stored before its own account request answers). Such
 * a check ends with no verdict (null); the change of session started a check of its own.
 */
export async function checkSession(): Promise<GateVerdict | null> {
  const usernameAtStart = useAuthStore.getState().username;
  let session = sessionMark();
  const stillAsked = () => isCurrentSession(session);
  try {
    const hasToken = await hasSessionToken();
    if (!stillAsked()) return null;
    if (!hasToken) {
      useAuthStore.getState().clear();
      return "out";
    }
    if (!usernameAtStart) {
      let me: Awaited<ReturnType<typeof cmsApi.me>>;
      try {
        me = await cmsApi.me();
      } catch (error) {
        if (!stillAsked()) return null;
        if (!isSessionEndingError(error)) return "unreachable";
        const signingOut = authLogout();
        // From here on the check answers for its own sign-out.
        session = sessionMark();
        try {
          await signingOut;
        } catch {
          // The cookie may already be gone; the page is signed out either way.
        }
        if (!stillAsked()) return null;
        useAuthStore.getState().clear();
        return "out";
      }
      if (!stillAsked()) return null;
      useAuthStore.getState().setAuthed(me);
      // From here on the check answers for the session it has just begun.
      session = sessionMark();
    }
    let isAdmin = false;
    try {
      isAdmin = (await cmsApi.adminMe()).isAdmin;
    } catch {
      // No answer grants nothing.
    }
    if (!stillAsked()) return null;
    useAuthStore.getState().setAdmin(isAdmin);
    return "in";
  } catch {
    if (!stillAsked()) return null;
    useAuthStore.getState().clear();
    return "out";
  }
}

export function SessionGate({ children }: { children: ReactNode }) {
  const t = useTranslate();
  const username = useAuthStore((s) => s.username);
  const session = useAuthStore((s) => s.session);
  const [gate, setGate] = useState<GateState>({ settled: false, verdict: "out" });
  const [attempt, setAttempt] = useState(0);

  // Checks are never cancelled: of those that answer for the current session, the last one to
  // finish decides, even after the gate is gone. A new session (a sign-in under the same name
  // too) is checked anew, and so is the stored session when the player tries again.
  useEffect(() => {
    void checkSession().then((verdict) => {
      if (verdict !== null) setGate({ settled: true, verdict });
    });
  }, [username, session, attempt]);

  const tryAgain = () => {
    setGate({ settled: false, verdict: "out" });
    setAttempt((n) => n + 1);
  };

  if (!gate.settled) {
    return (
      <div className="p-6 text-sm text-neutral-500" data-session-check="pending">
        {t("session.checking")}
      </div>
    );
  }
  if (gate.verdict === "unreachable") {
    return (
      <div className="flex min-h-full items-center justify-center p-6" data-session-check="unreachable">
        <div className="w-full max-w-sm rounded-2xl border border-amber-900/50 bg-stone-950/80 p-7 text-center">
          <p role="alert" className="text-sm text-neutral-200">
            {t("session.unreachable")}
          </p>
          <button type="button" className="btn-primary mt-5 w-full" onClick={tryAgain}>
            {t("session.retry")}
          </button>
        </div>
      </div>
    );
  }
  if (gate.verdict !== "in" || !username) return <Navigate to="/login" replace />;
  return <>{children}</>;
}
