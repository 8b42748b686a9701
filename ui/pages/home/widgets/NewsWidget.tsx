import { useState } from "react";
import { cmsApi } from "../../../api/cms";
import type { NewsEntry } from "../../../api/cmsTypes";
import { useTranslate } from "../../../i18n/useTranslate";
import { PictureOr } from "../../common/PictureOr";
import { stripHtml } from "./format";
import { NewsModal } from "./NewsModal";
import { useLoad } from "../../common/usePageLoad";
import { WidgetCard } from "./WidgetCard";
import { entryKey } from "../../common/focusRule";

const SHOWN = 4;

export function NewsWidget({ className }: { className?: string }) {
  const t = useTranslate();
  const [news, setNews] = useState<NewsEntry[]>([]);
  const [open, setOpen] = useState<NewsEntry | null>(null);

  useLoad(cmsApi.news, (reply) => setNews(reply.news));

  return (
    <WidgetCard title={t("widget.news")} testId="widget-news" className={className}>
      {news.length === 0 ? (
        <p className="text-sm text-neutral-500">{t("widget.noNews")}</p>
      ) : (
        <ul className="space-y-2">
          {news.slice(0, SHOWN).map((entry) => (
            <li key={String(entry.id)} data-entry={entryKey(entry.id)}>
              <button
                type="button"
                data-testid="news-entry"
                onClick={() => setOpen(entry)}
                className="flex w-full gap-3 rounded-lg border border-transparent p-2 text-left transition hover:border-amber-900/50 hover:bg-neutral-900/70"
              >
                <PictureOr
                  src={entry.imageUrl}
                  fallback={null}
                  alt=""
                  loading="lazy"
                  className="h-14 w-20 shrink-0 rounded-md object-cover"
                />
                <div className="min-w-0 flex-1">
                  <div className="flex items-center gap-2">
                    {entry.pinned && (
                      <span className="shrink-0 rounded-full border border-amber-500/40 bg-amber-500/10 px-1.5 py-px text-[10px] font-semibold uppercase tracking-wider text-amber-300">
                        {t("widget.pinned")}
                      </span>
                    )}
                    <span className="min-w-0 flex-1 truncate text-sm font-semibold text-neutral-100">
                      {entry.title}
                    </span>
                    <span className="shrink-0 font-mono text-[11px] text-neutral-500">
                      {String(entry.date ?? "").slice(0, 10)}
                    </span>
                  </div>
                  <p className="mt-0.5 line-clamp-2 text-xs text-neutral-400">{stripHtml(entry.body ?? "")}</p>
                </div>
              </button>
            </li>
          ))}
        </ul>
      )}
      {open && <NewsModal entry={open} onClose={() => setOpen(null)} />}
    </WidgetCard>
  );
}
