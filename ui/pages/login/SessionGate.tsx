import { useEffect, useState, type ReactNode } from "react";
import { Navigate } from "react-router-dom";
import { authLogout, cmsApi, hasSessionToken } from "../../api/cms";
import { useTranslate } from "../../i18n/useTranslate";
import { isCurrentSession, sessionMark, useAuthStore } from "../../stores/auth";

interface GateState {
  settled: boolean;
  allowed: boolean;
}

/**
 * One check of the stored session: is there a cookie, whose account is it, is it an
 * administrator. A failed account request signs out natively so a dead cookie does not linger.
 *
 * Every answer acts only for the session the check was asked in: once another sign-in or a
 * sign-out has been sent, the cookie it finds, the account it names or its failure belong to a
 * session that is over, and signing out or signing in on their word would act on the next
 * account (the new sign-in's cookie may be stored before its own account request answers). Such
 * a check ends with no verdict (null); the change of session started a check of its own.
 */
export async function checkSession(): Promise<boolean | null> {
  const usernameAtStart = useAuthStore.getState().username;
  let session = sessionMark();
  const stillAsked = () => isCurrentSession(session);
  try {
    const hasToken = await hasSessionToken();
    if (!stillAsked()) return null;
    if (!hasToken) {
      useAuthStore.getState().clear();
      return false;
    }
    if (!usernameAtStart) {
      let me: Awaited<ReturnType<typeof cmsApi.me>>;
      try {
        me = await cmsApi.me();
      } catch {
        if (!stillAsked()) return null;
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
        return false;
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
    return true;
  } catch {
    if (!stillAsked()) return null;
    useAuthStore.getState().clear();
    return false;
  }
}

export function SessionGate({ children }: { children: ReactNode }) {
  const t = useTranslate();
  const username = useAuthStore((s) => s.username);
  const session = useAuthStore((s) => s.session);
  const [gate, setGate] = useState<GateState>({ settled: false, allowed: false });

  // Checks are never cancelled: of those that answer for the current session, the last one to
  // finish decides, even after the gate is gone. A new session (a sign-in under the same name
  // too) is checked anew.
  useEffect(() => {
    void checkSession().then((allowed) => {
      if (allowed !== null) setGate({ settled: true, allowed });
    });
  }, [username, session]);

  if (!gate.settled) {
    return (
      <div className="p-6 text-sm text-neutral-500" data-session-check="pending">
        {t("session.checking")}
      </div>
    );
  }
  if (!gate.allowed || !username) return <Navigate to="/login" replace />;
  return <>{children}</>;
}
