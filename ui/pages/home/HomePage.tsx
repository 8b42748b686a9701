import { useRef } from "react";
import { useNavigate } from "react-router-dom";
import { useTranslate } from "../../i18n/useTranslate";
import { useAuthStore } from "../../stores/auth";
import { useLauncherSettings } from "../../stores/launcherSettings";
import { usePlayFlowStore } from "../../stores/playFlow";
import { ActionButton } from "../common/ActionButton";
import { headingOf, landing, useFocusRegion } from "../common/focusRule";
import { percentOf } from "../common/format";
import { ClientProgressBar, PatchProgressBar } from "../common/ProgressBars";
import { InstallSetupModal } from "../setup/InstallSetupModal";
import { expansionTint } from "./expansionTint";
import { CANCELLABLE_PHASES, isBusy, PHASE_STATUS_KEY } from "./playFlow";
import { selectExpansion, useExpansions } from "./useExpansions";
import { usePlayFlow } from "./usePlayFlow";
import { HomeWidgets } from "./widgets/HomeWidgets";

export default function HomePage() {
  const t = useTranslate();
  const navigate = useNavigate();
  const displayName = useAuthStore((s) => s.displayName);
  const installDir = useLauncherSettings((s) => s.installDir);
  const selectedExpansion = useLauncherSettings((s) => s.selectedExpansion);
  const realmlistServer = useLauncherSettings((s) => s.realmlistServer);
  const { expansions, loading } = useExpansions();
  const flow = usePlayFlow();

  const active = expansions.find((e) => e.id === selectedExpansion) ?? expansions[0];
  const busy = isBusy(flow.phase);

  // Play keeps the focus while its flow runs, pending from the press until the game has ended
  // (or the flow stopped); a page change lands on it, else (no realm to play) on the heading.
  // Cancel, pending once pressed, goes with the flow it ended: the focus then goes to the Play
  // section at its place, which no key presses, and Tab goes on from there to Play.
  const page = useRef<HTMLDivElement>(null);
  const playButton = useRef<HTMLButtonElement>(null);
  const playSection = useRef<HTMLDivElement>(null);
  useFocusRegion(page, {
    page: true,
    first: () => playButton.current ?? headingOf(page.current),
    next: (pressed) =>
      pressed.getAttribute("data-testid") === "play-cancel" ? landing(playSection.current) : undefined,
  });
  const cancelling = usePlayFlowStore((s) => s.cancelRequested);

  const statusKey = PHASE_STATUS_KEY[flow.phase];
  const statusText = statusKey ? t(statusKey) : "";

  let percent: number | null = null;
  if (flow.phase === "patching" && flow.patchProgress && flow.patchProgress.overallBytesTotal > 0) {
    percent = percentOf(flow.patchProgress.overallBytesDone, flow.patchProgress.overallBytesTotal);
  } else if (
    (flow.phase === "downloading-client" || flow.phase === "extracting-client") &&
    flow.clientProgress &&
    flow.clientProgress.bytesTotal > 0
  ) {
    percent = percentOf(flow.clientProgress.bytesDone, flow.clientProgress.bytesTotal);
  }

  return (
    <div ref={page} className="mx-auto flex max-w-6xl flex-col gap-6" data-testid="home-page" data-phase={flow.phase}>
      {flow.folderDialogShown && (
        <InstallSetupModal onPicked={(path) => flow.answerFolder(path)} onClose={() => flow.answerFolder(null)} />
      )}

      <section
        className={`relative overflow-hidden rounded-2xl border border-amber-900/40 bg-gradient-to-br ${expansionTint(
          selectedExpansion,
          active?.id,
        )} to-transparent bg-stone-950/60 p-7 shadow-[0_20px_60px_rgba(0,0,0,0.45)] backdrop-blur-sm`}
      >
        <h1 className="font-display text-3xl font-semibold tracking-wide text-amber-50">
          {displayName ? (
            <>
              {t("home.welcomeBackPrefix")}
              <span className="text-amber-400">{displayName}</span>.
            </>
          ) : (
            t("home.welcomeBackStranger")
          )}
        </h1>

        <p className="mt-2 text-sm text-neutral-400">
          {installDir ? (
            <>
              {t("home.installLabel")} <span className="font-mono text-neutral-300">{installDir}</span>
            </>
          ) : (
            <>
              {t("home.noInstall")}{" "}
              <button
                type="button"
                className="text-amber-400 underline-offset-2 hover:underline"
                onClick={() => navigate("/install")}
              >
                {t("home.goToInstall")}
              </button>
            </>
          )}
        </p>

        {!loading && expansions.length === 0 && (
          <div className="mt-6 rounded-xl border border-amber-800/50 bg-amber-950/30 p-4 text-sm text-amber-200">
            {t("home.noRealms")}
          </div>
        )}

        {expansions.length > 1 && (
          <div className="mt-6">
            <h2 className="mb-2 text-xs font-semibold uppercase tracking-[0.2em] text-neutral-500">
              {t("home.realm")}
            </h2>
            <div className="grid grid-cols-2 gap-3 md:grid-cols-3 xl:grid-cols-5">
              {expansions.map((e) => (
                <button
                  type="button"
                  key={e.id}
                  data-entry={e.id}
                  onClick={() => selectExpansion(e)}
                  className={`rounded-xl border p-3 text-left transition ${
                    e.id === selectedExpansion
                      ? "border-amber-500 bg-amber-500/10 shadow-[0_0_18px_rgba(232,176,32,0.2)]"
                      : "border-neutral-700/70 bg-neutral-900/60 hover:border-neutral-500"
                  }`}
                >
                  <div className="font-semibold text-amber-100">{e.realmName || e.name}</div>
                  <div className="text-xs text-neutral-400">{e.version}</div>
                  {e.tagline && <div className="mt-1 text-xs text-neutral-500">{e.tagline}</div>}
                </button>
              ))}
            </div>
          </div>
        )}

        {active && (
          <div
            ref={playSection}
            role="group"
            aria-labelledby="play-section-label play-section-realm"
            className="mt-6 rounded-xl border border-neutral-800/80 bg-black/30 p-5"
            data-testid="play-section"
          >
            <div className="flex flex-wrap items-end justify-between gap-4">
              <div>
                <div
                  id="play-section-label"
                  className="text-xs font-semibold uppercase tracking-[0.2em] text-neutral-500"
                >
                  {t("home.playing")}
                </div>
                <div id="play-section-realm" className="font-display text-2xl text-amber-200">
                  {active.realmName || active.name}
                </div>
                {active.tagline && <div className="text-sm text-neutral-400">{active.tagline}</div>}
              </div>
              <div className="text-right text-sm text-neutral-400">
                {t("home.realmAddress")}{" "}
                <span className="font-mono text-neutral-200">{active.realmlist || realmlistServer || "—"}</span>
              </div>
            </div>

            <ActionButton
              ref={playButton}
              data-testid="play-button"
              pending={busy || flow.inFlight}
              onPress={flow.play}
              className="play-button mt-5 w-full rounded-xl px-8 py-4 text-xl font-bold uppercase tracking-[0.25em] disabled:cursor-wait"
            >
              {busy ? statusText : t("home.play")}
            </ActionButton>

            {busy && (
              <div
                role="status"
                aria-labelledby="status-panel-label"
                className="mt-4 space-y-3 rounded-xl border border-amber-900/40 bg-stone-950/70 p-4"
                data-testid="status-panel"
              >
                <div className="flex items-center justify-between text-sm">
                  <div>
                    <span
                      id="status-panel-label"
                      className="mr-2 text-xs font-semibold uppercase tracking-[0.2em] text-neutral-500"
                    >
                      {t("home.status")}
                    </span>
                    <span className="text-amber-100" data-testid="status-text">
                      {statusText}
                    </span>
                  </div>
                  {percent !== null && <span className="font-mono text-amber-300">{percent.toFixed(1)}%</span>}
                </div>
                {flow.phase === "patching" && flow.patchProgress && <PatchProgressBar progress={flow.patchProgress} />}
                {(flow.phase === "downloading-client" || flow.phase === "extracting-client") && flow.clientProgress && (
                  <ClientProgressBar progress={flow.clientProgress} translate={t} />
                )}
                {CANCELLABLE_PHASES.has(flow.phase) && (
                  <ActionButton
                    className="btn-secondary"
                    pending={cancelling}
                    onPress={flow.cancel}
                    data-testid="play-cancel"
                  >
                    {t("home.cancelDownload")}
                  </ActionButton>
                )}
              </div>
            )}

            {flow.error && (
              <div
                role="alert"
                className="mt-4 rounded-xl border border-red-800/70 bg-red-950/50 p-4"
                data-testid="play-error"
              >
                <div className="font-semibold text-red-300">{t("home.couldNotLaunch")}</div>
                <div className="mt-1 break-words font-mono text-sm text-red-200">{flow.error}</div>
              </div>
            )}
          </div>
        )}
      </section>

      <HomeWidgets />
    </div>
  );
}
