import { pickFolder } from "../../api/facilities";
import { onPatcherProgress, patcherCancel, patcherCheck, patcherRepair, patcherRun } from "../../api/launcher";
import { useTranslate } from "../../i18n/useTranslate";
import { useLauncherSettings } from "../../stores/launcherSettings";
import { isPatchOperationOut, usePatcherStore } from "../../stores/patcher";
import { ActionButton } from "../common/ActionButton";
import { formatBytes, formatEta, percentOf } from "../common/format";
import { useSubscription } from "../common/useSubscription";

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

export default function InstallPage() {
  const t = useTranslate();
  const installDir = useLauncherSettings((s) => s.installDir);
  const clientLocale = useLauncherSettings((s) => s.clientLocale);
  const manifestUrl = usePatcherStore((s) => s.manifestUrl);
  const phase = usePatcherStore((s) => s.phase);
  const summary = usePatcherStore((s) => s.summary);
  const progress = usePatcherStore((s) => s.progress);
  const errorMessage = usePatcherStore((s) => s.errorMessage);
  const localeDirty = usePatcherStore((s) => s.localeDirty);

  // Every patch run's progress is kept, also one the Play flow started.
  useSubscription(onPatcherProgress, (p) => usePatcherStore.getState().setProgress(p), []);

  const running = phase === "running";
  // A check or a run still in flight (also right after Pause, until the run has stopped) keeps
  // the buttons that would start a second operation, or change the folder under it, disabled.
  const inFlight = isPatchOperationOut(phase);
  const percent = progress ? percentOf(progress.overallBytesDone, progress.overallBytesTotal) : 0;
  const remaining =
    progress && progress.overallBytesTotal > progress.overallBytesDone
      ? progress.overallBytesTotal - progress.overallBytesDone
      : 0;

  const store = () => usePatcherStore.getState();

  /**
   * Applies the answer of an operation on `folder` only while that folder is still the chosen
   * one (the settings page can pick another meanwhile); otherwise the page shows nothing of it
   * and starts over as a folder pick does: a summary or progress still on show belongs to the
   * old folder and would read as the new one's.
   */
  const answerFor = (folder: string, apply: () => void) => {
    if (useLauncherSettings.getState().installDir === folder) apply();
    else store().reset();
  };

  const pick = async () => {
    store().setError(null);
    try {
      const path = await pickFolder(t("install.dialogTitle"));
      if (path) {
        useLauncherSettings.getState().setInstallDir(path);
        store().reset();
      }
    } catch (e) {
      store().setError(errorText(e));
    }
  };

  const check = async () => {
    if (!installDir) {
      store().setError(t("install.pickFolderFirst"));
      return;
    }
    const folder = installDir;
    store().setError(null);
    store().setPhase("checking");
    store().setSummary(null);
    try {
      const result = await patcherCheck(folder, manifestUrl, clientLocale);
      answerFor(folder, () => {
        store().setSummary(result);
        store().setPhase("ready");
      });
    } catch (e) {
      answerFor(folder, () => {
        store().setError(errorText(e));
        store().setPhase("error");
      });
    }
  };

  const run = async (repair: boolean) => {
    if (!installDir) {
      store().setError(t("install.pickFolderFirst"));
      return;
    }
    const folder = installDir;
    store().setError(null);
    store().setPhase("running");
    try {
      if (repair) {
        await patcherRepair(folder, manifestUrl, clientLocale);
      } else {
        await patcherRun(folder, manifestUrl, clientLocale);
      }
      answerFor(folder, () => {
        if (!repair) store().setLocaleDirty(false);
        store().setPhase("done");
      });
    } catch (e) {
      answerFor(folder, () => {
        store().setError(errorText(e));
        store().setPhase("error");
      });
    }
  };

  const pause = async () => {
    store().setPhase("paused");
    try {
      await patcherCancel();
    } catch (e) {
      store().setError(errorText(e));
    }
  };

  return (
    <div className="mx-auto flex max-w-3xl flex-col gap-5" data-testid="install-page" data-phase={phase}>
      <h1 className="font-display text-3xl font-semibold text-amber-100">{t("install.title")}</h1>

      <section className="panel">
        <label
          className="mb-2 block text-xs font-semibold uppercase tracking-[0.2em] text-neutral-500"
          htmlFor="install-dir"
        >
          {t("install.folder")}
        </label>
        <div className="flex gap-3">
          <input
            id="install-dir"
            readOnly
            value={installDir}
            placeholder={t("install.noFolder")}
            className="field flex-1 font-mono"
          />
          <ActionButton className="btn-secondary" disabled={inFlight} onPress={pick}>
            {t("install.pickFolder")}
          </ActionButton>
        </div>
      </section>

      {localeDirty && (
        <div
          className="rounded-xl border border-amber-600/60 bg-amber-500/10 p-4 text-sm text-amber-200"
          data-testid="locale-dirty"
        >
          {t("install.localeDirtyBanner")}
        </div>
      )}

      {/* Each button is pending while its own work runs and keeps the focus meanwhile; Pause, off
          once the run has stopped, keeps it until the player moves on. */}
      <div className="flex flex-wrap gap-3">
        <ActionButton className="btn-secondary" disabled={inFlight || !installDir} onPress={check}>
          {t("install.check")}
        </ActionButton>
        <ActionButton
          className="btn-primary"
          disabled={inFlight || !installDir}
          onPress={() => run(false)}
          data-testid="install-start"
        >
          {t("install.start")}
        </ActionButton>
        <ActionButton
          className="btn-secondary"
          disabled={!running}
          pending={phase === "paused"}
          onPress={pause}
          data-testid="install-pause"
        >
          {t("install.pause")}
        </ActionButton>
        <ActionButton
          className="btn-secondary"
          disabled={inFlight || !installDir}
          onPress={() => run(true)}
          data-testid="install-repair"
        >
          {t("install.repair")}
        </ActionButton>
      </div>

      {summary && (
        <section className="panel" data-testid="install-summary">
          <div className="mb-3 font-mono text-sm text-amber-300">
            {t("install.manifestVersion", { version: summary.manifestVersion })}
          </div>
          <div className="grid grid-cols-2 gap-2 text-sm sm:grid-cols-4">
            <div>
              {t("install.colDownload")} <span className="font-mono text-amber-100">{summary.filesToDownload}</span>
            </div>
            <div>
              {t("install.colReplace")} <span className="font-mono text-amber-100">{summary.filesToReplace}</span>
            </div>
            <div>
              {t("install.colSkip")} <span className="font-mono text-amber-100">{summary.filesToSkip}</span>
            </div>
            <div>
              {t("install.colDelete")} <span className="font-mono text-amber-100">{summary.filesToDelete}</span>
            </div>
          </div>
          <div className="mt-3 text-sm text-neutral-300">
            {t("install.totalDownload", { size: formatBytes(summary.bytesTotal) })}
          </div>
        </section>
      )}

      {(progress || running) && (
        <section className="panel space-y-3" data-testid="install-progress">
          <div className="flex items-center justify-between text-sm">
            <span className="text-amber-100">{progress ? progress.status : t("install.starting")}</span>
            <span className="font-mono text-amber-300">{percent.toFixed(1)}%</span>
          </div>
          <div className="h-2 w-full overflow-hidden rounded-full bg-neutral-800/80 ring-1 ring-amber-900/40">
            <div
              className="h-full rounded-full bg-gradient-to-r from-amber-600 via-amber-500 to-amber-300 transition-[width] duration-100"
              style={{ width: `${percent}%` }}
            />
          </div>
          <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
            <dt className="text-neutral-500">{t("install.lblFile")}</dt>
            <dd className="truncate font-mono text-neutral-300">{progress?.currentFile || "—"}</dd>
            <dt className="text-neutral-500">{t("install.lblOverall")}</dt>
            <dd className="font-mono text-neutral-300">
              {formatBytes(progress?.overallBytesDone ?? 0)} / {formatBytes(progress?.overallBytesTotal ?? 0)}
            </dd>
            <dt className="text-neutral-500">{t("install.lblSpeed")}</dt>
            <dd className="font-mono text-neutral-300">{formatBytes(progress?.bytesPerSec ?? 0)}/s</dd>
            <dt className="text-neutral-500">{t("install.lblEta")}</dt>
            <dd className="font-mono text-neutral-300">{formatEta(remaining, progress?.bytesPerSec ?? 0)}</dd>
            <dt className="text-neutral-500">{t("install.lblPhase")}</dt>
            <dd className="font-mono text-neutral-300">{phase}</dd>
          </dl>
        </section>
      )}

      {errorMessage && (
        <div role="alert" className="rounded-xl border border-red-800/70 bg-red-950/50 p-4" data-testid="install-error">
          <div className="font-semibold text-red-300">{t("common.error")}</div>
          <div className="mt-1 break-words font-mono text-sm text-red-200">{errorMessage}</div>
        </div>
      )}

      {phase === "done" && (
        <div
          className="rounded-xl border border-emerald-700/60 bg-emerald-950/40 p-4 text-emerald-200"
          data-testid="install-complete"
        >
          {t("install.complete")}
        </div>
      )}
    </div>
  );
}
