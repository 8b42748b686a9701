// Whether the window's ambient motion (the forge glow) may run. It runs only while someone can
// see it and nothing more important needs the machine: the window shown and focused, no game
// started from the launcher still running, and no request for reduced motion from the system.
// Held in memory; the window's own events feed it (pages/frame/ambientMotionWatch.ts) and the
// Play flow reports its launches through trackGameLaunch.

import { create } from "zustand";

export interface AmbientMotionState {
  windowVisible: boolean;
  windowFocused: boolean;
  reducedMotion: boolean;
  /** Games started by launch_game whose game:closed has not arrived yet. */
  gamesRunning: number;
  setWindowVisible: (visible: boolean) => void;
  setWindowFocused: (focused: boolean) => void;
  setReducedMotion: (reduced: boolean) => void;
  /** launch_game was sent: the game counts as running from now on. */
  gameLaunching: () => void;
  /** A game:closed arrived, or the launch failed. Never below zero, so a game:closed of a game this page did not start changes nothing. */
  gameEnded: () => void;
}

export const defaultAmbientMotion = () => ({
  windowVisible: true,
  windowFocused: false,
  reducedMotion: false,
  gamesRunning: 0,
});

export const useAmbientMotion = create<AmbientMotionState>()((set) => ({
  ...defaultAmbientMotion(),
  setWindowVisible: (windowVisible) => set({ windowVisible }),
  setWindowFocused: (windowFocused) => set({ windowFocused }),
  setReducedMotion: (reducedMotion) => set({ reducedMotion }),
  gameLaunching: () => set((s) => ({ gamesRunning: s.gamesRunning + 1 })),
  gameEnded: () => set((s) => ({ gamesRunning: Math.max(0, s.gamesRunning - 1) })),
}));

/** Selector: the ambient motion may run. */
export function motionAllowed(
  s: Pick<AmbientMotionState, "windowVisible" | "windowFocused" | "reducedMotion" | "gamesRunning">,
): boolean {
  return s.windowVisible && s.windowFocused && !s.reducedMotion && s.gamesRunning === 0;
}

/**
 * Counts a game from the moment launch_game is sent (a game that ends at once may report
 * game:closed before the launch answers) until its game:closed; a launch that fails started
 * nothing and is taken back. Resolves or rejects as `launch` does.
 */
export async function trackGameLaunch<T>(launch: Promise<T>): Promise<T> {
  useAmbientMotion.getState().gameLaunching();
  try {
    return await launch;
  } catch (e) {
    useAmbientMotion.getState().gameEnded();
    throw e;
  }
}
