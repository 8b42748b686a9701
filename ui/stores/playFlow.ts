// The Play flow's state, kept beside the page so that a flow outlives a visit of the home page:
// coming back shows the flow that still runs (its phase, progress, failure and Cancel), and a
// second Play cannot start a second flow on the same folder. In memory only.

import { create } from "zustand";
import type { ClientProgress, PatchProgress } from "../api/types";

export type PlayPhase =
  | "idle"
  | "picking-folder"
  | "downloading-client"
  | "extracting-client"
  | "checking-patches"
  | "patching"
  | "syncing-realmlist"
  | "clearing-cache"
  | "launching"
  | "running"
  | "error";

export interface PlayFlowData {
  phase: PlayPhase;
  error: string | null;
  patchProgress: PatchProgress | null;
  clientProgress: ClientProgress | null;
  /** A flow's commands are running: from the Play press to the launch or the first failure, or the check and patch after the game. */
  inFlight: boolean;
  /** Cancel was pressed during the flow in flight. */
  cancelRequested: boolean;
  /** The game ended before the launch command answered. */
  closedDuringLaunch: boolean;
}

export interface PlayFlowState extends PlayFlowData {
  /** Enters a phase; a phase without its kind of progress drops that progress. */
  setPhase: (phase: PlayPhase, error?: string | null) => void;
  setPatchProgress: (progress: PatchProgress) => void;
  setClientProgress: (progress: ClientProgress) => void;
  update: (
    change: Partial<Pick<PlayFlowData, "inFlight" | "cancelRequested" | "closedDuringLaunch" | "error">>,
  ) => void;
  /** Back to idle with nothing shown, for a page that finds no flow in flight. */
  reset: () => void;
}

export const initialPlayFlow: PlayFlowData = {
  phase: "idle",
  error: null,
  patchProgress: null,
  clientProgress: null,
  inFlight: false,
  cancelRequested: false,
  closedDuringLaunch: false,
};

export const usePlayFlowStore = create<PlayFlowState>()((set) => ({
  ...initialPlayFlow,
  setPhase: (phase, error = null) =>
    set((s) => ({
      phase,
      error,
      patchProgress: phase === "patching" ? s.patchProgress : null,
      clientProgress: phase === "downloading-client" || phase === "extracting-client" ? s.clientProgress : null,
    })),
  setPatchProgress: (patchProgress) => set({ patchProgress }),
  setClientProgress: (clientProgress) => set({ clientProgress }),
  update: (change) => set(change),
  reset: () => set({ ...initialPlayFlow }),
}));
