// The Play button's state machine: folder, client install, patch check and run, realm list,
// client language, cache policy, launch; and the check-and-patch after the game closes.
//
// The flow's state lives in the play-flow store, not in the page: the commands of a flow go on
// when the page is left, and coming back shows that flow (and lets no second one start).

import { useCallback, useLayoutEffect, useRef, useState } from "react";
import {
  cacheClear,
  clientInstall,
  clientInstallCancel,
  clientPresent,
  configWtfSetLocale,
  launchGame,
  onClientProgress,
  onGameClosed,
  onPatcherProgress,
  patcherCancel,
  realmlistRead,
  realmlistWrite,
} from "../../api/launcher";
import type { ClientProgress, PatchProgress } from "../../api/types";
import { appConfig } from "../../config";
import { trackGameLaunch } from "../../stores/ambientMotion";
import { shouldClearCache, useLauncherSettings } from "../../stores/launcherSettings";
import { usePatcherStore } from "../../stores/patcher";
import { usePlayFlowStore } from "../../stores/playFlow";
import { checkAndPatch } from "../common/checkAndPatch";
import { useSubscription } from "../common/useSubscription";
import { CANCELLABLE_PHASES, FAILED_LAUNCH_SECS, FlowCancelled, isUserCancel, type PlayPhase } from "./playFlow";

export interface PlayFlowView {
  phase: PlayPhase;
  error: string | null;
  patchProgress: PatchProgress | null;
  clientProgress: ClientProgress | null;
  /** A flow's commands are running (Play stays off, also before the first command answers). */
  inFlight: boolean;
  folderDialogShown: boolean;
}

export interface PlayFlow extends PlayFlowView {
  play: () => Promise<void>;
  cancel: () => Promise<void>;
  answerFolder: (path: string | null) => void;
}

/** The archive digest to send; a build without one refuses rather than install an unchecked client. */
function expectedArchiveDigest(): string {
  if (!/^[0-9a-f]{64}$/.test(appConfig.clientZipSha256)) {
    throw new Error("the base-client archive's SHA-256 is not configured — refusing to install an unverified client");
  }
  return appConfig.clientZipSha256;
}

const flow = () => usePlayFlowStore.getState();
const setPhase = (phase: PlayPhase, error: string | null = null) => flow().setPhase(phase, error);

export function usePlayFlow(): PlayFlow {
  const phase = usePlayFlowStore((s) => s.phase);
  const error = usePlayFlowStore((s) => s.error);
  const patchProgress = usePlayFlowStore((s) => s.patchProgress);
  const clientProgress = usePlayFlowStore((s) => s.clientProgress);
  const inFlight = usePlayFlowStore((s) => s.inFlight);
  const [folderDialogShown, setFolderDialogShown] = useState(false);
  const folderAnswer = useRef<((path: string | null) => void) | null>(null);

  // A visit starts at idle unless a flow from an earlier visit still runs; that one is shown.
  // Leaving while the folder dialog is open closes it, which ends its flow.
  useLayoutEffect(() => {
    if (!flow().inFlight) flow().reset();
    return () => {
      const resolve = folderAnswer.current;
      folderAnswer.current = null;
      resolve?.(null);
    };
  }, []);

  useSubscription<PatchProgress>(onPatcherProgress, (p) => flow().setPatchProgress(p), []);

  useSubscription<ClientProgress>(
    onClientProgress,
    (p) => {
      const current = flow().phase;
      if (p.phase === "downloading" && current !== "downloading-client") setPhase("downloading-client");
      else if (p.phase === "extracting" && current !== "extracting-client") setPhase("extracting-client");
      const now = flow().phase;
      if (now === "downloading-client" || now === "extracting-client") flow().setClientProgress(p);
    },
    [],
  );

  const installDir = useLauncherSettings((s) => s.installDir);
  const clientLocale = useLauncherSettings((s) => s.clientLocale);
  const manifestUrl = usePatcherStore((s) => s.manifestUrl);

  useSubscription(
    onGameClosed,
    (payload) => {
      const uptime = typeof payload?.uptimeSecs === "number" ? payload.uptimeSecs : 0;
      if (flow().phase === "launching") flow().update({ closedDuringLaunch: true });
      if (uptime < FAILED_LAUNCH_SECS) {
        console.info(`game:closed after ${uptime}s — treating as failed launch, skipping post-game auto-patch`);
        setPhase("idle");
        return;
      }
      if (!installDir) {
        setPhase("idle");
        return;
      }
      void (async () => {
        // Marked in flight like a Play, unless a Play still waits for its launch to answer; a
        // Cancel pressed in an earlier flow is no press of this one.
        const marks = !flow().inFlight;
        if (marks) flow().update({ inFlight: true, cancelRequested: false });
        try {
          setPhase("checking-patches");
          await checkAndPatch(installDir, manifestUrl, clientLocale, { onPatching: () => setPhase("patching") });
          setPhase("idle");
        } catch (e) {
          setPhase("error", String(e));
        } finally {
          if (marks) flow().update({ inFlight: false });
        }
      })();
    },
    [installDir, manifestUrl, clientLocale],
  );

  const askFolder = useCallback(
    () =>
      new Promise<string | null>((resolve) => {
        folderAnswer.current = resolve;
        setFolderDialogShown(true);
      }),
    [],
  );

  const answerFolder = useCallback((path: string | null) => {
    setFolderDialogShown(false);
    const resolve = folderAnswer.current;
    folderAnswer.current = null;
    resolve?.(path);
  }, []);

  const play = useCallback(async () => {
    // The phase stays "idle" (or "error") until the client check answers: the in-flight mark keeps
    // a second press (a double click, or a press on a later visit) from starting a second flow.
    if (flow().inFlight || (flow().phase !== "idle" && flow().phase !== "error")) return;
    flow().update({ inFlight: true, cancelRequested: false, closedDuringLaunch: false, error: null });
    const settings = useLauncherSettings.getState();
    const manifest = usePatcherStore.getState().manifestUrl;
    const stopIfCancelled = () => {
      if (flow().cancelRequested) throw new FlowCancelled();
    };
    try {
      let folder = settings.installDir;
      if (!folder) {
        setPhase("picking-folder");
        const picked = await askFolder();
        if (!picked) {
          setPhase("idle");
          return;
        }
        useLauncherSettings.getState().setInstallDir(picked);
        folder = picked;
      }

      if (!(await clientPresent(folder))) {
        setPhase("downloading-client");
        await clientInstall(folder, appConfig.clientZipUrl, expectedArchiveDigest());
      }
      stopIfCancelled();

      setPhase("checking-patches");
      await checkAndPatch(folder, manifest, settings.clientLocale, {
        // The patch check does not watch the native cancel flag: honour a Cancel pressed meanwhile here.
        afterCheck: stopIfCancelled,
        onPatching: () => setPhase("patching"),
      });
      stopIfCancelled();

      setPhase("syncing-realmlist");
      const realmlist = await realmlistRead(folder);
      if (realmlist.server !== settings.realmlistServer) {
        await realmlistWrite(folder, settings.realmlistServer);
      }

      try {
        await configWtfSetLocale(folder, settings.clientLocale);
      } catch (e) {
        console.warn("Config.wtf locale sync skipped:", e);
      }

      if (shouldClearCache(settings.cachePolicy, settings.lastCacheClearMs)) {
        setPhase("clearing-cache");
        await cacheClear(folder);
        useLauncherSettings.getState().markCacheClear();
      }

      setPhase("launching");
      await trackGameLaunch(launchGame(folder, settings.launchArgs));
      // A game that ended before the launch answered has already taken the flow back to idle.
      if (!flow().closedDuringLaunch) setPhase("running");
    } catch (e) {
      if (e instanceof FlowCancelled || isUserCancel(e)) {
        setPhase("idle");
        return;
      }
      setPhase("error", e instanceof Error ? e.message : String(e));
    } finally {
      flow().update({ inFlight: false });
    }
  }, [askFolder]);

  const cancel = useCallback(async () => {
    if (!CANCELLABLE_PHASES.has(flow().phase)) return;
    flow().update({ cancelRequested: true });
    try {
      await clientInstallCancel();
    } catch {
      // Nothing to cancel or the host refused: the patcher's cancel below still runs.
    }
    try {
      await patcherCancel();
    } catch {
      // Ignored like the client-install cancel; the running command reports how it ended.
    }
  }, []);

  return { phase, error, patchProgress, clientProgress, inFlight, folderDialogShown, play, cancel, answerFolder };
}
