import { useState } from "react";
import { Link } from "react-router-dom";
import { cmsApi } from "../../../api/cms";
import type { PulseEvent } from "../../../api/cmsTypes";
import { useTranslate } from "../../../i18n/useTranslate";
import { formatTimeAgo } from "./format";
import { usePolling } from "../../common/usePolling";
import { WidgetCard } from "./WidgetCard";

export const PULSE_INTERVAL_MS = 60_000;
const SHOWN = 5;

function PulseLine({ event }: { event: PulseEvent }) {
  const bossKill = event.kind === "boss_kill";
  return (
    <li className="flex items-center gap-2 py-1 text-sm" data-testid="pulse-line">
      <span className="w-5 shrink-0 text-center">{bossKill ? "⚔" : "🏰"}</span>
      <span className="min-w-0 flex-1 truncate">
        {bossKill ? (
          <>
            <span className="text-amber-300">{event.boss}</span>
            {event.guild && <span className="text-neutral-500">{` · <${event.guild}>`}</span>}
          </>
        ) : (
          <>
            {"<"}
            <span className="text-orange-400">{event.guild}</span>
            {">"}
            {" founded"}
          </>
        )}
      </span>
      <span className="shrink-0 font-mono text-[11px] text-neutral-500">
        {formatTimeAgo(Date.parse(event.at ?? ""))}
      </span>
    </li>
  );
}

export function PulseWidget({ className }: { className?: string }) {
  const t = useTranslate();
  const [events, setEvents] = useState<PulseEvent[] | null>(null);

  usePolling((isLive) => {
    cmsApi
      .pulse()
      .then((reply) => {
        if (isLive()) setEvents(reply.events.slice(0, SHOWN));
      })
      .catch(() => {
        if (isLive()) setEvents([]);
      });
  }, PULSE_INTERVAL_MS);

  return (
    <WidgetCard title={t("widget.pulse")} testId="widget-pulse" className={className}>
      {events === null ? (
        <p className="text-sm text-neutral-500">{t("common.loading")}</p>
      ) : events.length === 0 ? (
        <p className="text-sm text-neutral-500">{t("widget.noPulse")}</p>
      ) : (
        <ul className="divide-y divide-neutral-800/70">
          {events.map((event, i) => (
            <PulseLine key={i} event={event} />
          ))}
        </ul>
      )}
      <Link to="/pulse" className="mt-3 inline-block text-xs font-semibold text-amber-400 hover:text-amber-300">
        {t("widget.viewPulse")}
      </Link>
    </WidgetCard>
  );
}
