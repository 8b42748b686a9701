import { useState } from "react";
import { Link } from "react-router-dom";
import { cmsApi } from "../../../api/cms";
import type { AffixRotation } from "../../../api/cmsTypes";
import { AffixPools, UNKNOWN_AFFIX_COLOR, affixIconUrl, findAffix, localizeAffix } from "../../../game/affixes";
import { useTranslate } from "../../../i18n/useTranslate";
import { useLocaleStore } from "../../../stores/locale";
import { PictureOr } from "../../common/PictureOr";
import { useLoad } from "../../common/usePageLoad";
import { WidgetCard } from "./WidgetCard";

/** The number of a week label: the digits after "W", else the label as it is. */
export function weekNumberText(week: string): string {
  const match = /W(\d+)/.exec(week ?? "");
  return match ? match[1] : (week ?? "");
}

export function AffixesWidget() {
  const t = useTranslate();
  const locale = useLocaleStore((s) => s.locale);
  const [rotation, setRotation] = useState<AffixRotation | null>(null);

  useLoad(cmsApi.affixes, setRotation);

  return (
    <WidgetCard title={t("widget.affixes")} testId="widget-affixes">
      {!rotation ? (
        <p className="text-sm text-neutral-500">{t("common.loading")}</p>
      ) : (
        <>
          <p className="mb-2 text-xs text-neutral-500" data-testid="affix-week">
            {t("widget.week", { week: weekNumberText(rotation.week) })}
          </p>
          {rotation.rotation.length === 0 ? (
            <p className="text-sm italic text-neutral-500">{t("widget.waitingRotation")}</p>
          ) : (
            <ul className="space-y-2">
              {rotation.rotation.map((entry, i) => {
                const affix = findAffix({ id: entry.id, name: entry.name });
                const shown = affix ? localizeAffix(affix, locale) : null;
                const color = affix ? AffixPools[affix.pool].color : UNKNOWN_AFFIX_COLOR;
                return (
                  <li
                    key={`${entry.id}-${i}`}
                    data-testid="affix-row"
                    className="relative flex items-center gap-3 overflow-hidden rounded-lg bg-neutral-900/60 py-2 pl-3 pr-2"
                  >
                    <span className="absolute inset-y-0 left-0 w-0.5" style={{ backgroundColor: color }} />
                    <PictureOr
                      src={affix ? affixIconUrl(affix) : null}
                      fallback={
                        <span
                          data-testid="affix-empty-icon"
                          className="h-9 w-9 shrink-0 rounded-md border"
                          style={{ borderColor: `${color}40`, backgroundColor: `${color}15` }}
                        />
                      }
                      alt=""
                      className="h-9 w-9 shrink-0 rounded-md border"
                      style={{ borderColor: `${color}40` }}
                    />
                    <div className="min-w-0 flex-1">
                      <div className="truncate text-sm font-bold" style={{ color }}>
                        {shown?.name ?? entry.name}
                      </div>
                      <p className="line-clamp-2 text-xs text-neutral-400">{shown?.short ?? entry.description}</p>
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
        </>
      )}
      <Link
        to="/leaderboards/mythicplus?tab=affixes"
        className="mt-3 inline-block text-xs font-semibold text-amber-400 hover:text-amber-300"
      >
        {t("widget.fullRotation")}
      </Link>
    </WidgetCard>
  );
}
