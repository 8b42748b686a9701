// The install page's patch state, shared with the Play flow and the client-language setting.
// In memory only: every window load starts from the defaults.

import { create } from "zustand";
import type { PatchProgress, PatchSummary } from "../api/types";
import { appConfig } from "../config";
import { useLauncherSettings } from "./launcherSettings";

export type PatcherPhase = "idle" | "checking" | "ready" | "running" | "paused" | "done" | "error";

export interface PatcherState {
  manifestUrl: string;
  phase: PatcherPhase;
  summary: PatchSummary | null;
  progress: PatchProgress | null;
  errorMessage: string | null;
  localeDirty: boolean;
  setPhase: (phase: PatcherPhase) => void;
  setSummary: (summary: PatchSummary | null) => void;
  setProgress: (progress: PatchProgress | null) => void;
  setError: (errorMessage: string | null) => void;
  setLocaleDirty: (localeDirty: boolean) => void;
  reset: () => void;
}

export const usePatcherStore = create<PatcherState>()((set) => ({
  manifestUrl: appConfig.manifestUrl,
  phase: "idle",
  summary: null,
  progress: null,
  errorMessage: null,
  localeDirty: false,
  setPhase: (phase) => set({ phase }),
  setSummary: (summary) => set({ summary }),
  setProgress: (progress) => set({ progress }),
  setError: (errorMessage) => set({ errorMessage }),
  setLocaleDirty: (localeDirty) => set({ localeDirty }),
  reset: () => set({ phase: "idle", summary: null, progress: null, errorMessage: null }),
}));

/** A check or a run the install page started is still out (after Pause too, until it stops). */
export const isPatchOperationOut = (phase: PatcherPhase): boolean =>
  phase === "checking" || phase === "running" || phase === "paused";

// The phase, summary, progress and error describe one install folder. Whoever changes the folder
// (the settings page, the first-run set-up), the install page starts over as after its own folder
// pick: the old folder's figures would otherwise read as the new one's. An operation still out
// stays on show until it answers (its answer then starts the page over): going idle under it
// would offer a second run beside the one going on.
useLauncherSettings.subscribe((now, before) => {
  if (now.installDir === before.installDir) return;
  const patcher = usePatcherStore.getState();
  if (!isPatchOperationOut(patcher.phase)) patcher.reset();
});
