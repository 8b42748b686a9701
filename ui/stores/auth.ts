// The signed-in account, in memory only: every start of the launcher begins signed out of the
// page's point of view (the native side may still hold a session cookie).

import { create } from "zustand";

/** Who signed in, as the account reply names them. */
export interface SignedInAccount {
  username: string;
  displayName?: string | null;
  has2fa?: boolean | null;
}

export interface AuthState {
  username: string | null;
  displayName: string | null;
  has2fa: boolean;
  isAdmin: boolean;
  pendingToken: string | null;
  /**
   * Which sign-in this is: every sign-in (begun or finished) and every sign-out counts it up. An
   * answer about the account (who is it, is it an administrator, has its session ended?) belongs
   * to the session it was asked in; the same name signing in again is another session, whose own
   * check answers for it. Clearing a store that holds no account signs nobody out and counts
   * nothing, so the answers of the signed-out state's own check still apply after it.
   */
  session: number;
  /**
   * The sign-ins (each step) and sign-outs sent to the native side. The session changes when one
   * is sent, not when it answers: the native side may store the new cookie, or end the held one,
   * before the page hears back, so an answer asked before the send belongs to a session that is
   * over. No page draws this count, so a send redraws nothing.
   */
  changesSent: number;
  /**
   * The error text of the last sign-out the player chose, when it could not forget the remembered
   * session (that session may come back at the next start): the sign-in page says so. Null after
   * a sign-out that ended well. Clearing the account keeps it, as a sign-out clears it first.
   */
  signOutFailure: string | null;
  setAuthed: (info: SignedInAccount) => void;
  setAdmin: (isAdmin: boolean) => void;
  setPending: (token: string | null, username: string) => void;
  update2fa: (has2fa: boolean) => void;
  clear: () => void;
  sessionChangeSent: () => void;
  setSignOutFailure: (failure: string | null) => void;
}

const initial = {
  username: null,
  displayName: null,
  has2fa: false,
  isAdmin: false,
  pendingToken: null,
};

const holdsNothing = (s: AuthState) =>
  (Object.keys(initial) as Array<keyof typeof initial>).every((k) => s[k] === initial[k]);

export const useAuthStore = create<AuthState>()((set) => ({
  ...initial,
  session: 0,
  changesSent: 0,
  signOutFailure: null,
  // A sign-in starts a session without the administrator flag, whoever held the last one: only
  // this session's own check may grant it.
  setAuthed: ({ username, displayName, has2fa }) =>
    set((s) => ({
      username,
      displayName: displayName ?? username,
      has2fa: has2fa ?? false,
      pendingToken: null,
      isAdmin: false,
      session: s.session + 1,
    })),
  setAdmin: (isAdmin) => set({ isAdmin }),
  // A second-factor sign-in begins (or is given up): the account on show is no longer the one
  // signed in, so its flag goes with it.
  setPending: (pendingToken, username) =>
    set((s) => ({ pendingToken, username, isAdmin: false, session: s.session + 1 })),
  update2fa: (has2fa) => set({ has2fa }),
  clear: () => set((s) => (holdsNothing(s) ? {} : { ...initial, session: s.session + 1 })),
  sessionChangeSent: () => set((s) => ({ changesSent: s.changesSent + 1 })),
  setSignOutFailure: (signOutFailure) => set({ signOutFailure }),
}));

/** The session an answer about the account is asked in. */
export interface SessionMark {
  session: number;
  changesSent: number;
}

export function sessionMark(): SessionMark {
  const { session, changesSent } = useAuthStore.getState();
  return { session, changesSent };
}

/** True while no sign-in or sign-out has been sent, and no account changed, since `mark`. */
export function isCurrentSession(mark: SessionMark): boolean {
  const now = useAuthStore.getState();
  return now.session === mark.session && now.changesSent === mark.changesSent;
}
