import { useRef, useState } from "react";
import { checkForUpdate, relaunch, type UpdateDownloadEvent, type UpdateHandle } from "../../api/facilities";
import { ActionButton } from "../common/ActionButton";
import { landing, useFocusRegion } from "../common/focusRule";
import { useLiveEffect } from "../common/useLiveEffect";

// The notice's texts are fixed English on purpose: they do not go through the dictionary.

export const FIRST_CHECK_MS = 5_000;
export const CHECK_EVERY_MS = 1_800_000;
export const RESTART_DELAY_MS = 600;
const MIB = 1_048_576;

export type UpdateState = "idle" | "downloading" | "installing" | "done" | "error";

interface Progress {
  done: number;
  total: number;
}

/** Share of the package received, as a whole percentage capped at 100; 0 without a size. */
export function updatePercent(progress: Progress | null): number {
  if (!progress || !(progress.total > 0)) return 0;
  return Math.min(100, Math.round((progress.done / progress.total) * 100));
}

function mebibytes(bytes: number): string {
  return (bytes / MIB).toFixed(1);
}

const TITLES: Record<UpdateState, string> = {
  idle: "Update available",
  error: "Update available",
  downloading: "Downloading update…",
  installing: "Installing…",
  done: "Update installed",
};

/**
 * Looks for a newer launcher 5 s after mount and every 30 min, offers it in a card in the
 * bottom-right corner, installs it on request and restarts the launcher.
 */
export default function UpdateToast() {
  const [update, setUpdate] = useState<UpdateHandle | null>(null);
  const [state, setState] = useState<UpdateState>("idle");
  const [progress, setProgress] = useState<Progress | null>(null);
  const [errorText, setErrorText] = useState<string | null>(null);
  const [dismissed, setDismissed] = useState(false);
  const dismissedRef = useRef(false);
  // Install goes with the offer once the installation starts: the focus goes to the notice itself,
  // which tells how it goes on and which no key presses. Any other button pressed here that goes
  // (the whole notice on "Later") hands it to the notice's remaining control, else to the page's.
  const card = useRef<HTMLDivElement>(null);
  useFocusRegion(card, {
    next: (pressed) => (pressed.getAttribute("data-testid") === "update-install" ? landing(card.current) : undefined),
  });

  useLiveEffect((isLive) => {
    const check = () => {
      checkForUpdate().then(
        (found) => {
          if (isLive() && !dismissedRef.current && found) setUpdate(found);
        },
        () => {
          // A feed that cannot be read is retried at the next half hour, silently.
        },
      );
    };
    const first = window.setTimeout(check, FIRST_CHECK_MS);
    const periodic = window.setInterval(check, CHECK_EVERY_MS);
    return () => {
      window.clearTimeout(first);
      window.clearInterval(periodic);
    };
  }, []);

  if (!update || dismissed) return null;

  const dismiss = () => {
    dismissedRef.current = true;
    setDismissed(true);
  };

  const install = async () => {
    setErrorText(null);
    setState("downloading");
    const onEvent = (e: UpdateDownloadEvent) => {
      if (e.event === "Started") {
        setProgress({ done: 0, total: e.data?.contentLength ?? 0 });
      } else if (e.event === "Progress") {
        const chunk = e.data?.chunkLength ?? 0;
        setProgress((p) => (p ? { ...p, done: p.done + chunk } : p));
      } else if (e.event === "Finished") {
        setState("installing");
      }
    };
    try {
      await update.downloadAndInstall(onEvent);
    } catch (failure) {
      setErrorText(String(failure));
      setState("error");
      return;
    }
    setState("done");
    window.setTimeout(() => {
      relaunch().catch(() => {
        // The notice stays on "Restarting in a moment…"; the player can restart by hand.
      });
    }, RESTART_DELAY_MS);
  };

  const percent = updatePercent(progress);

  return (
    <div
      ref={card}
      className="fixed bottom-6 right-6 z-[60] w-[22rem] rounded-2xl border border-amber-500/70 bg-neutral-950/95 p-4 shadow-2xl shadow-black/70 backdrop-blur"
      role="status"
      data-testid="update-toast"
      data-state={state}
    >
      <div className="flex items-start justify-between gap-2">
        <div className="font-semibold text-amber-300" data-testid="update-title">
          {TITLES[state]}
        </div>
        {state === "idle" && (
          <button
            type="button"
            aria-label="Dismiss"
            className="text-neutral-500 hover:text-neutral-200"
            onClick={dismiss}
          >
            ✕
          </button>
        )}
      </div>

      {state === "idle" && (
        <>
          <p className="mt-2 text-sm text-neutral-300" data-testid="update-offer">
            Brisvale-WoW <span className="font-mono text-neutral-100">v{update.version}</span> is ready to install.
          </p>
          {update.body && (
            <p className="mt-2 line-clamp-3 text-xs italic text-neutral-500" data-testid="update-notes">
              {update.body}
            </p>
          )}
          <div className="mt-3 flex gap-2">
            <ActionButton className="btn-primary flex-1" onPress={install} data-testid="update-install">
              Install &amp; restart
            </ActionButton>
            <button type="button" className="btn-secondary" onClick={dismiss}>
              Later
            </button>
          </div>
        </>
      )}

      {(state === "downloading" || state === "installing") && (
        <div className="mt-3">
          <div className="h-1.5 overflow-hidden rounded-full bg-neutral-800">
            <div
              className="h-full rounded-full bg-gradient-to-r from-amber-600 to-amber-300"
              style={{ width: `${percent}%` }}
              data-testid="update-bar"
              data-percent={percent}
            />
          </div>
          <div className="mt-1 text-xs text-neutral-500" data-testid="update-progress">
            {progress ? `${mebibytes(progress.done)} / ${mebibytes(progress.total)} MB` : ""}
          </div>
        </div>
      )}

      {state === "done" && <p className="mt-2 text-sm text-emerald-400">Restarting in a moment…</p>}

      {state === "error" && (
        <p className="mt-2 text-sm text-red-400" data-testid="update-error">
          Update failed. {errorText && <span className="mt-1 block break-words font-mono text-xs">{errorText}</span>}
        </p>
      )}
    </div>
  );
}
