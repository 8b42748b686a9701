// The Play button's state machine: folder, client install, patch check and run, realm list,
// client language, cache policy, launch; and the check-and-patch after the game closes.

import { useCallback, useEffect, useRef, useState } from "react";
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
  patcherCheck,
  patcherRun,
  realmlistRead,
  realmlistWrite,
} from "../../api/launcher";
import type { ClientProgress, PatchProgress } from "../../api/types";
import { appConfig } from "../../config";
import { trackGameLaunch } from "../../stores/ambientMotion";
import { shouldClearCache, useLauncherSettings } from "../../stores/launcherSettings";
import { usePatcherStore } from "../../stores/patcher";
import { CANCELLABLE_PHASES, FAILED_LAUNCH_SECS, FlowCancelled, isUserCancel, type PlayPhase } from "./playFlow";

export interface PlayFlowState {
  phase: PlayPhase;
  error: string | null;
  patchProgress: PatchProgress | null;
  clientProgress: ClientProgress | null;
  folderDialogShown: boolean;
}

export interface PlayFlow extends PlayFlowState {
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

/**
 * Subscribes while the component is mounted; a subscription that completes after unmount is
 * undone at once, and events that still arrive are ignored.
 */
function useSubscription<T>(
  subscribe: (handler: (payload: T) => void) => Promise<() => void>,
  handler: (payload: T) => void,
  deps: unknown[],
) {
  useEffect(() => {
    let active = true;
    let unsubscribe: (() => void) | null = null;
    subscribe((payload) => {
      if (active) handler(payload);
    }).then(
      (off) => {
        if (active) unsubscribe = off;
        else off();
      },
      (e) => console.warn("event subscription failed:", e),
    );
    return () => {
      active = false;
      unsubscribe?.();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);
}

export function usePlayFlow(): PlayFlow {
  const [state, setState] = useState<PlayFlowState>({
    phase: "idle",
    error: null,
    patchProgress: null,
    clientProgress: null,
    folderDialogShown: false,
  });
  const phaseRef = useRef<PlayPhase>("idle");
  const folderAnswer = useRef<((path: string | null) => void) | null>(null);
  const cancelRequested = useRef(false);
  const closedDuringLaunch = useRef(false);
  // The phase stays "idle" (or "error") until the client check answers; a second press in that
  // moment (a double click) must not start a second flow on the same folder.
  const flowActive = useRef(false);

  const setPhase = useCallback((phase: PlayPhase, error: string | null = null) => {
    phaseRef.current = phase;
    setState((s) => ({
      ...s,
      phase,
      error,
      patchProgress: phase === "patching" ? s.patchProgress : null,
      clientProgress: phase === "downloading-client" || phase === "extracting-client" ? s.clientProgress : null,
    }));
  }, []);

  useSubscription<PatchProgress>(onPatcherProgress, (p) => setState((s) => ({ ...s, patchProgress: p })), []);

  useSubscription<ClientProgress>(
    onClientProgress,
    (p) => {
      if (p.phase === "downloading" && phaseRef.current !== "downloading-client") setPhase("downloading-client");
      else if (p.phase === "extracting" && phaseRef.current !== "extracting-client") setPhase("extracting-client");
      setState((s) => ({
        ...s,
        clientProgress:
          phaseRef.current === "downloading-client" || phaseRef.current === "extracting-client" ? p : s.clientProgress,
      }));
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
      if (phaseRef.current === "launching") closedDuringLaunch.current = true;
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
        try {
          setPhase("checking-patches");
          const summary = await patcherCheck(installDir, manifestUrl, clientLocale);
          if (summary.filesToDownload > 0 || summary.filesToReplace > 0) {
            setPhase("patching");
            await patcherRun(installDir, manifestUrl, clientLocale);
            usePatcherStore.getState().setLocaleDirty(false);
          }
          setPhase("idle");
        } catch (e) {
          setPhase("error", String(e));
        }
      })();
    },
    [installDir, manifestUrl, clientLocale],
  );

  const askFolder = useCallback(
    () =>
      new Promise<string | null>((resolve) => {
        folderAnswer.current = resolve;
        setState((s) => ({ ...s, folderDialogShown: true }));
      }),
    [],
  );

  const answerFolder = useCallback((path: string | null) => {
    setState((s) => ({ ...s, folderDialogShown: false }));
    const resolve = folderAnswer.current;
    folderAnswer.current = null;
    resolve?.(path);
  }, []);

  const play = useCallback(async () => {
    if (flowActive.current || (phaseRef.current !== "idle" && phaseRef.current !== "error")) return;
    flowActive.current = true;
    cancelRequested.current = false;
    closedDuringLaunch.current = false;
    setState((s) => ({ ...s, error: null }));
    const settings = useLauncherSettings.getState();
    const { manifestUrl: manifest, setLocaleDirty } = usePatcherStore.getState();
    const stopIfCancelled = () => {
      if (cancelRequested.current) throw new FlowCancelled();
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
      const summary = await patcherCheck(folder, manifest, settings.clientLocale);
      // The patch check does not watch the native cancel flag: honour a Cancel pressed meanwhile here.
      stopIfCancelled();

      if (summary.filesToDownload > 0 || summary.filesToReplace > 0) {
        setPhase("patching");
        await patcherRun(folder, manifest, settings.clientLocale);
        setLocaleDirty(false);
      }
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
      if (!closedDuringLaunch.current) setPhase("running");
    } catch (e) {
      if (e instanceof FlowCancelled || isUserCancel(e)) {
        setPhase("idle");
        return;
      }
      setPhase("error", e instanceof Error ? e.message : String(e));
    } finally {
      flowActive.current = false;
    }
  }, [askFolder, setPhase]);

  const cancel = useCallback(async () => {
    if (!CANCELLABLE_PHASES.has(phaseRef.current)) return;
    cancelRequested.current = true;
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

  return { ...state, play, cancel, answerFolder };
}
