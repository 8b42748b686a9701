import type { NewsEntry } from "../../../api/cmsTypes";
import { Overlay } from "../../common/Overlay";
import { PictureOr } from "../../common/PictureOr";
import { SafeHtml } from "../../common/SafeHtml";

interface Props {
  entry: NewsEntry;
  onClose: () => void;
}

/** The news reader: the whole entry over a blurred backdrop; Escape, the button or the backdrop close it. */
export function NewsModal({ entry, onClose }: Props) {
  // Drawn into the body: a blurred card around it would otherwise become the frame of "fixed".
  return (
    <Overlay blur="sm" onClose={onClose}>
      <div
        data-testid="news-backdrop"
        className="fixed inset-0 z-50 flex items-center justify-center bg-black/70 p-4 backdrop-blur-sm"
        onClick={onClose}
      >
        <div
          role="dialog"
          aria-modal="true"
          aria-label={entry.title}
          data-testid="news-modal"
          className="max-h-[80vh] w-full max-w-2xl overflow-y-auto rounded-2xl border border-amber-900/40 bg-neutral-950 p-6 shadow-2xl"
          onClick={(e) => e.stopPropagation()}
        >
          <div className="mb-4 flex items-start justify-between gap-4">
            <div className="min-w-0">
              <div className="text-[11px] font-semibold uppercase tracking-wider text-amber-400">
                {entry.tag}
                {entry.author ? ` · ${entry.author}` : ""}
                {entry.date ? ` · ${entry.date}` : ""}
              </div>
              <h2 className="mt-1 font-display text-2xl font-semibold text-amber-100">{entry.title}</h2>
            </div>
            <button type="button" className="btn-secondary shrink-0 text-xs" onClick={onClose} data-testid="news-close">
              Close (Esc)
            </button>
          </div>
          <PictureOr src={entry.imageUrl} fallback={null} alt={entry.title} className="mb-4 w-full rounded-lg" />
          <SafeHtml html={entry.body} className="news-body text-sm text-neutral-200" />
        </div>
      </div>
    </Overlay>
  );
}
