import { useState } from "react";
import { cmsApi } from "../../../api/cms";
import type { TopGuild } from "../../../api/cmsTypes";
import { useTranslate } from "../../../i18n/useTranslate";
import { ScrollBox } from "../../common/ScrollBox";
import { useLoad } from "../../common/usePageLoad";
import { WindowedList } from "../../common/Windowed";
import { WidgetCard } from "./WidgetCard";

export function TopGuildsWidget() {
  const t = useTranslate();
  const [guilds, setGuilds] = useState<TopGuild[]>([]);

  useLoad(cmsApi.topGuilds, (reply) => setGuilds(reply.guilds));

  return (
    <WidgetCard title={t("widget.topGuilds")} testId="widget-top-guilds">
      {guilds.length === 0 ? (
        <p className="text-sm text-neutral-500">{t("widget.noGuilds")}</p>
      ) : (
        // Every guild is listed. The ten the site lists show whole; a list far longer than that
        // (beyond twenty lines) scrolls inside the card instead of stretching the page.
        <ScrollBox className="max-h-[41.25rem] overflow-y-auto" label={t("widget.topGuilds")} testId="guild-list">
          <WindowedList
            as="ol"
            items={guilds}
            estimate={33}
            className="divide-y divide-neutral-800/70"
            render={(guild, i, row) => (
              <li {...row} className="flex items-center gap-3 py-1.5 text-sm" data-testid="guild-line">
                <span className="w-6 shrink-0 text-right font-mono text-xs text-neutral-500">{i + 1}.</span>
                <span className="min-w-0 flex-1 truncate font-bold text-neutral-100">{guild.name}</span>
                <span className="shrink-0 text-[10px] font-semibold uppercase tracking-wider text-amber-400">
                  {"Lv "}
                  {guild.level}
                </span>
              </li>
            )}
          />
        </ScrollBox>
      )}
    </WidgetCard>
  );
}
