// The signed-in account, in memory only: every start of the launcher begins signed out of the
// page's point of view (the native side may still hold a session cookie).

import { create } from "zustand";

export interface AuthState {
  username: string | null;
  displayName: string | null;
  has2fa: boolean;
  isAdmin: boolean;
  pendingToken: string | null;
  setAuthed: (info: { username: string; displayName?: string | null; has2fa?: boolean | null }) => void;
  setAdmin: (isAdmin: boolean) => void;
  setPending: (token: string | null, username: string) => void;
  update2fa: (has2fa: boolean) => void;
  clear: () => void;
}

const initial = {
  username: null,
  displayName: null,
  has2fa: false,
  isAdmin: false,
  pendingToken: null,
};

export const useAuthStore = create<AuthState>()((set) => ({
  ...initial,
  // Another account starts without the administrator flag until its own check answers.
  setAuthed: ({ username, displayName, has2fa }) =>
    set((s) => ({
      username,
      displayName: displayName ?? username,
      has2fa: has2fa ?? false,
      pendingToken: null,
      isAdmin: s.username === username ? s.isAdmin : false,
    })),
  setAdmin: (isAdmin) => set({ isAdmin }),
  setPending: (pendingToken, username) => set({ pendingToken, username }),
  update2fa: (has2fa) => set({ has2fa }),
  clear: () => set({ ...initial }),
}));
