// Phases of the Play flow and the rules that do not need React.

import type { PlayPhase } from "../../stores/playFlow";

export type { PlayPhase };

/** Dictionary key of each phase's status text ("" for none). */
export const PHASE_STATUS_KEY: Record<PlayPhase, string> = {
  idle: "",
  "picking-folder": "home.pickingFolder",
  "downloading-client": "home.downloadingClient",
  "extracting-client": "home.extractingClient",
  "checking-patches": "home.checkingPatches",
  patching: "home.patching",
  "syncing-realmlist": "home.syncingRealmlist",
  "clearing-cache": "home.clearingCache",
  launching: "home.launching",
  running: "home.running",
  error: "",
};

export const CANCELLABLE_PHASES: ReadonlySet<PlayPhase> = new Set([
  "downloading-client",
  "extracting-client",
  "checking-patches",
  "patching",
]);

/** A game that ran for less than this was a failed start: no patch run afterwards. */
export const FAILED_LAUNCH_SECS = 30;

export function isBusy(phase: PlayPhase): boolean {
  return phase !== "idle" && phase !== "error";
}

/**
 * The native side's text for a run the player cancelled. Only this text ends the flow quietly;
 * any other failure is shown, even when it happens to contain the word "cancel" (a folder named
 * "cancelled-builds", say).
 */
export function isUserCancel(error: unknown): boolean {
  return String(error).trim().toLowerCase() === "operation cancelled by user";
}

/** Thrown inside the flow when the player pressed Cancel during a step that cannot stop itself. */
export class FlowCancelled extends Error {
  constructor() {
    super("operation cancelled by user");
  }
}
