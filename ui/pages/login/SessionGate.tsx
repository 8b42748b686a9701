import { useEffect, useState, type ReactNode } from "react";
import { Navigate } from "react-router-dom";
import {
  cmsApi,
  endRefusedSession,
  hasSessionToken,
  isSessionEndingError,
  siteFailureOf,
  type SiteFailure,
} from "../../api/cms";
import { useTranslate } from "../../i18n/useTranslate";
import { isCurrentSession, sessionMark, useAuthStore } from "../../stores/auth";
import { sendSignOut } from "./sendSignOut";
import { SiteFailureNotice } from "./SiteFailureNotice";

/**
 * What a check found: signed in, signed out, or a stored session the web site could not confirm
 * (it could not be reached, or answered in a way the launcher does not expect).
 */
export type GateOutcome = { verdict: "in" | "out" } | { verdict: "unconfirmed"; failure: SiteFailure };

interface GateState {
  settled: boolean;
  outcome: GateOutcome;
}

const IN: GateOutcome = { verdict: "in" };
const OUT: GateOutcome = { verdict: "out" };

/**
 * How long the start-up check waits for the account before it tells the player that the site does
 * not answer (a site that takes the connection and never answers would otherwise hold "Checking
 * session…" for the gateway's own limit, half a minute). The request goes on: a refusal that comes
 * later still ends the session.
 */
export const ACCOUNT_CHECK_DEADLINE_MS = 10_000;

const NO_ANSWER = Symbol("no answer in time");

function withinDeadline<T>(request: Promise<T>, ms: number): Promise<T | typeof NO_ANSWER> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const deadline = new Promise<typeof NO_ANSWER>((resolve) => {
    timer = setTimeout(() => resolve(NO_ANSWER), ms);
  });
  return Promise.race([request, deadline]).finally(() => clearTimeout(timer));
}

/**
 * One check of the stored session: is there a cookie, whose account is it, is it an
 * administrator. An account request that the site answers with the end of the session signs out
 * natively (as every refused request does) so a dead cookie does not linger. Any other failure (the
 * site down or not answering in time, a server error, a reply that is no account) says nothing of
 * the cookie: it is kept, and the verdict is "unconfirmed" with what went wrong, so that the player
 * gets in without typing once the site answers, or chooses to sign out.
 *
 * Every answer acts only for the session the check was asked in: once another sign-in or a
 * sign-out has been sent, the cookie it finds, the account it names or its failure belong to a
 * session that is over, and signing out or signing in on their word would act on the next
 * account (the new sign-in's cookie may be stored before its own account request answers). Such
 * a check ends with no verdict (null); the change of session started a check of its own.
 */
export async function checkSession(): Promise<GateOutcome | null> {
  const usernameAtStart = useAuthStore.getState().username;
  let session = sessionMark();
  const stillAsked = () => isCurrentSession(session);
  try {
    const hasToken = await hasSessionToken();
    if (!stillAsked()) return null;
    if (!hasToken) {
      useAuthStore.getState().clear();
      return OUT;
    }
    if (!usernameAtStart) {
      let me: Awaited<ReturnType<typeof cmsApi.me>> | typeof NO_ANSWER;
      try {
        me = await withinDeadline(cmsApi.me(), ACCOUNT_CHECK_DEADLINE_MS);
      } catch (error) {
        // The request has signed this session out (natively too) if it was still the one asked
        // about; the check ends with that sign-out.
        if (isSessionEndingError(error)) return (await endRefusedSession(session)) ? OUT : null;
        if (!stillAsked()) return null;
        return { verdict: "unconfirmed", failure: siteFailureOf(error) };
      }
      if (!stillAsked()) return null;
      if (me === NO_ANSWER) return { verdict: "unconfirmed", failure: { kind: "unreachable" } };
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
    return IN;
  } catch {
    if (!stillAsked()) return null;
    useAuthStore.getState().clear();
    return OUT;
  }
}

export function SessionGate({ children }: { children: ReactNode }) {
  const t = useTranslate();
  const username = useAuthStore((s) => s.username);
  const session = useAuthStore((s) => s.session);
  const [gate, setGate] = useState<GateState>({ settled: false, outcome: OUT });
  const [attempt, setAttempt] = useState(0);
  // A check the player asked for (Try again), or the sign-out they chose, is running.
  const [busy, setBusy] = useState(false);

  // Checks are never cancelled: of those that answer for the current session, the last one to
  // finish decides, even after the gate is gone. A new session (a sign-in under the same name
  // too) is checked anew, and so is the stored session when the player tries again.
  useEffect(() => {
    void checkSession().then((outcome) => {
      if (outcome === null) return;
      setGate({ settled: true, outcome });
      setBusy(false);
    });
  }, [username, session, attempt]);

  // The notice stays while the check runs, so the player's Try again keeps its place.
  const tryAgain = () => {
    setBusy(true);
    setAttempt((n) => n + 1);
  };

  // The way out: the remembered session is forgotten as any sign-out forgets it, then the sign-in
  // page shows, telling a sign-out that failed. The checks still out answer for the session it ends.
  const signOut = async () => {
    setBusy(true);
    const failure = await sendSignOut();
    useAuthStore.getState().clear();
    useAuthStore.getState().setSignOutFailure(failure);
    setGate({ settled: true, outcome: OUT });
    setBusy(false);
  };

  if (!gate.settled) {
    return (
      <div className="p-6 text-sm text-neutral-500" data-session-check="pending">
        {t("session.checking")}
      </div>
    );
  }
  const { outcome } = gate;
  if (outcome.verdict === "unconfirmed") {
    return (
      <SiteFailureNotice failure={outcome.failure} busy={busy} onRetry={tryAgain} onSignOut={() => void signOut()} />
    );
  }
  if (outcome.verdict !== "in" || !username) return <Navigate to="/login" replace />;
  return <>{children}</>;
}
