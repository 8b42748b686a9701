import { useEffect, useState, type ReactNode } from "react";
import { Navigate } from "react-router-dom";
import { authLogout, cmsApi, hasSessionToken } from "../../api/cms";
import { useTranslate } from "../../i18n/useTranslate";
import { useAuthStore } from "../../stores/auth";

interface GateState {
  settled: boolean;
  allowed: boolean;
}

/**
 * One check of the stored session: is there a cookie, whose account is it, is it an
 * administrator. A failed account request signs out natively so a dead cookie does not linger.
 */
export async function checkSession(): Promise<boolean> {
  const auth = useAuthStore.getState();
  try {
    const usernameAtStart = auth.username;
    if (!(await hasSessionToken())) {
      useAuthStore.getState().clear();
      return false;
    }
    if (!usernameAtStart) {
      try {
        const me = await cmsApi.me();
        useAuthStore.getState().setAuthed({ username: me.username, displayName: me.displayName, has2fa: me.has2fa });
      } catch {
        try {
          await authLogout();
        } catch {
          // The cookie may already be gone; the page is signed out either way.
        }
        useAuthStore.getState().clear();
        return false;
      }
    }
    // The answer belongs to the session signed in now; after a sign-out or another sign-in (the
    // same account's included) it says nothing about whoever is signed in when it arrives.
    const session = useAuthStore.getState().session;
    const setAdminIfStillSignedIn = (isAdmin: boolean) => {
      if (useAuthStore.getState().session === session) useAuthStore.getState().setAdmin(isAdmin);
    };
    try {
      const admin = await cmsApi.adminMe();
      setAdminIfStillSignedIn(admin?.isAdmin === true);
    } catch {
      setAdminIfStillSignedIn(false);
    }
    return true;
  } catch {
    useAuthStore.getState().clear();
    return false;
  }
}

export function SessionGate({ children }: { children: ReactNode }) {
  const t = useTranslate();
  const username = useAuthStore((s) => s.username);
  const [gate, setGate] = useState<GateState>({ settled: false, allowed: false });

  // Checks are never cancelled: the last one to finish decides, even after the gate is gone.
  useEffect(() => {
    void checkSession().then((allowed) => setGate({ settled: true, allowed }));
  }, [username]);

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
