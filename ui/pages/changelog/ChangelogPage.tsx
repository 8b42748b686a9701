import { useState } from "react";
import { cmsApi } from "../../api/cms";
import type { ChangelogEntry } from "../../api/cmsTypes";
import { useTranslate } from "../../i18n/useTranslate";
import { SafeHtml } from "../common/SafeHtml";
import { usePageLoad } from "../common/usePageLoad";
import { WindowedList } from "../common/Windowed";
import { categoryBadgeClass } from "./categoryBadge";
import { entryKey } from "../common/focusRule";

/** The server's patch notes; their HTML is sanitised and its links open in the system browser. */
export default function ChangelogPage() {
  const t = useTranslate();
  const [entries, setEntries] = useState<ChangelogEntry[]>([]);
  const { loading, error } = usePageLoad(cmsApi.changelog, (reply) => setEntries(reply.changelog));

  if (loading) return <p className="text-sm text-neutral-500">{t("changelog.loading")}</p>;
  if (error !== null)
    return (
      <div
        role="alert"
        data-testid="changelog-error"
        className="mx-auto max-w-4xl rounded-lg border border-red-800/70 bg-red-950/50 p-4 text-sm text-red-300"
      >
        {error}
      </div>
    );

  return (
    <div className="mx-auto max-w-4xl space-y-5" data-testid="changelog-page">
      <header>
        <h1 className="font-display text-3xl font-semibold text-amber-100">{t("changelog.title")}</h1>
        <p className="mt-1 text-sm text-neutral-400">{t("changelog.subtitle")}</p>
      </header>
      {entries.length === 0 ? (
        <div className="rounded-xl border border-dashed border-neutral-700 p-8 text-center text-sm text-neutral-500">
          {t("changelog.empty")}
        </div>
      ) : (
        <WindowedList
          as="div"
          items={entries}
          estimate={180}
          gap={20}
          className="space-y-5"
          render={(entry, _, row) => (
            <article
              {...row}
              data-testid="changelog-entry"
              data-entry={entryKey(entry.id)}
              className="rounded-xl border border-neutral-800 bg-neutral-950/60 p-5"
            >
              <header className="flex flex-wrap items-center gap-3">
                <code className="rounded-md border border-amber-700/40 bg-amber-500/10 px-1.5 py-0.5 font-mono text-xs text-amber-300">
                  {entry.version}
                </code>
                <h2 className="text-lg font-semibold text-neutral-100">{entry.title}</h2>
                <span
                  data-testid="changelog-category"
                  className={`rounded-full border px-2 py-px text-[10px] font-semibold uppercase tracking-wider ${categoryBadgeClass(entry.category)}`}
                >
                  {entry.category}
                </span>
                <span className="ml-auto text-xs text-neutral-500">{entry.date}</span>
              </header>
              <SafeHtml html={entry.content} className="news-body mt-3 whitespace-pre-wrap text-sm text-neutral-300" />
              {entry.author && (
                <p className="mt-3 text-xs text-neutral-500" data-testid="changelog-author">{`— ${entry.author}`}</p>
              )}
            </article>
          )}
        />
      )}
    </div>
  );
}
