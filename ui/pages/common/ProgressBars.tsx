import type { ClientProgress, PatchProgress } from "../../api/types";
import type { Translate } from "../../i18n/useTranslate";
import { formatBytes, percentOf } from "./format";

function Track({ percent }: { percent: number }) {
  return (
    <div className="h-2 w-full overflow-hidden rounded-full bg-neutral-800/80 ring-1 ring-amber-900/40">
      <div
        className="h-full rounded-full bg-gradient-to-r from-amber-600 via-amber-500 to-amber-300 shadow-[0_0_10px_rgba(232,176,32,0.55)] transition-[width] duration-100"
        style={{ width: `${percent}%` }}
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(percent)}
      />
    </div>
  );
}

function Counts({ done, total, rate }: { done: number; total: number; rate: number }) {
  return (
    <span className="shrink-0 font-mono text-neutral-400">
      {formatBytes(done)} / {formatBytes(total)}
      {rate > 0 ? ` · ${formatBytes(rate)}/s` : ""}
    </span>
  );
}

export function PatchProgressBar({ progress }: { progress: PatchProgress }) {
  const percent = percentOf(progress.overallBytesDone, progress.overallBytesTotal);
  return (
    <div className="space-y-1.5" data-testid="patch-progress">
      <Track percent={percent} />
      <div className="flex items-center justify-between gap-3 text-xs">
        <span className="truncate text-neutral-300">{progress.currentFile || "—"}</span>
        <Counts done={progress.overallBytesDone} total={progress.overallBytesTotal} rate={progress.bytesPerSec} />
      </div>
    </div>
  );
}

export function ClientProgressBar({ progress, translate: t }: { progress: ClientProgress; translate: Translate }) {
  const percent = percentOf(progress.bytesDone, progress.bytesTotal);
  const label =
    progress.phase === "extracting"
      ? t("home.client.phase.extracting")
      : progress.phase === "downloading"
        ? t("home.client.phase.downloading")
        : "";
  const left = progress.phase === "extracting" && progress.currentFile ? progress.currentFile : label;
  return (
    <div className="space-y-1.5" data-testid="client-progress">
      <Track percent={percent} />
      <div className="flex items-center justify-between gap-3 text-xs">
        <span className="truncate text-neutral-300">{left}</span>
        <Counts done={progress.bytesDone} total={progress.bytesTotal} rate={progress.bytesPerSec} />
      </div>
    </div>
  );
}
