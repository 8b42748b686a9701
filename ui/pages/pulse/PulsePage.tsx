import { useState } from "react";
import { cmsApi } from "../../api/cms";
import type { PulseEvent } from "../../api/cmsTypes";
import { useTranslate } from "../../i18n/useTranslate";
import { usePolling } from "../common/usePolling";
import { WindowedList } from "../common/Windowed";
import { PulseEventRow } from "./PulseEventRow";

export const PULSE_PAGE_INTERVAL_MS = 60_000;

/** The live feed of boss kills and new guilds, refreshed every minute while shown. */
export default function PulsePage() {
  const t = useTranslate();
  const [events, setEvents] = useState<PulseEvent[] | null>(null);
  const [error, setError] = useState<string | null>(null);

  usePolling((isLive) => {
    cmsApi
      .pulse()
      .then((reply) => {
        if (!isLive()) return;
        setEvents(reply.events);
        setError(null);
      })
      .catch((e) => {
        if (isLive()) setError(String(e));
      });
  }, PULSE_PAGE_INTERVAL_MS);

  return (
    <div className="mx-auto max-w-3xl space-y-5" data-testid="pulse-page">
      <header>
        <div className="text-[11px] font-semibold uppercase tracking-[0.2em] text-amber-400">{t("pulse.eyebrow")}</div>
        <h1 className="mt-1 font-display text-3xl font-semibold text-amber-100">{t("pulse.title")}</h1>
        <p className="mt-1 text-sm text-neutral-400">{t("pulse.subtitle")}</p>
      </header>
      {error !== null && (
        <div
          role="alert"
          data-testid="pulse-error"
          className="rounded-lg border border-red-800/70 bg-red-950/50 p-3 text-sm text-red-300"
        >
          {error}
        </div>
      )}
      {events === null ? (
        error === null && <p className="text-sm text-neutral-500">{t("common.loading")}</p>
      ) : events.length === 0 ? (
        <div className="rounded-xl border border-dashed border-neutral-700 p-8 text-center text-sm text-neutral-500">
          {t("pulse.empty")}
        </div>
      ) : (
        <WindowedList
          as="ul"
          items={events}
          estimate={66}
          gap={8}
          className="space-y-2"
          render={(event, _, row) => <PulseEventRow event={event} row={row} />}
        />
      )}
    </div>
  );
}
