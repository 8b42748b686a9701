import { useMemo, useState } from "react";
import type { AffixRotation } from "../../api/cmsTypes";
import { AffixCatalogue, AffixPools, localizeAffix, type Affix, type AffixPool } from "../../game/affixes";
import { useTranslate } from "../../i18n/useTranslate";
import { useLocaleStore } from "../../stores/locale";
import { AffixIcon } from "./AffixIcon";
import { activeAffixByPool, POOL_ORDER } from "./affixView";

const POOL_KEYS: Record<AffixPool, { label: string; range: string }> = {
  low: { label: "mplus.poolLow", range: "mplus.poolLowRange" },
  mid: { label: "mplus.poolMid", range: "mplus.poolMidRange" },
  high: { label: "mplus.poolHigh", range: "mplus.poolHighRange" },
};

function ActiveCard({ affix }: { affix: Affix }) {
  const color = AffixPools[affix.pool].color;
  return (
    <div
      data-testid={`pool-card-${affix.pool}`}
      data-state="active"
      className="relative overflow-hidden rounded-xl border bg-neutral-950/70 p-5"
      style={{ borderColor: `${color}35`, boxShadow: `0 0 24px ${color}15` }}
    >
      <span className="absolute inset-x-0 top-0 h-0.5" style={{ backgroundColor: color }} />
      <span
        className="pointer-events-none absolute -right-10 -top-10 h-32 w-32 rounded-full blur-2xl"
        style={{ backgroundColor: `${color}30` }}
      />
      <div className="relative flex items-center gap-4">
        <AffixIcon affix={affix} size={56} />
        <h3 className="font-display text-xl font-semibold" style={{ color }}>
          {affix.name}
        </h3>
      </div>
      <p className="relative mt-3 text-sm text-neutral-300">{affix.detail}</p>
      {affix.flavor && (
        <p
          className="relative mt-3 border-l-2 pl-3 text-sm italic text-neutral-400"
          style={{ borderColor: `${color}50` }}
        >
          {`“${affix.flavor}”`}
        </p>
      )}
    </div>
  );
}

function PlaceholderCard({ pool }: { pool: AffixPool }) {
  const t = useTranslate();
  const color = AffixPools[pool].color;
  return (
    <div
      data-testid={`pool-card-${pool}`}
      data-state="placeholder"
      className="flex items-center justify-center rounded-xl border border-dashed p-5 text-center text-sm text-neutral-500"
      style={{ borderColor: `${color}30` }}
    >
      {t("mplus.unknownAffix")}
    </div>
  );
}

/** This week's affix per pool, and the library of every affix by pool. */
export function AffixRotationView({ rotation }: { rotation: AffixRotation }) {
  const t = useTranslate();
  const locale = useLocaleStore((s) => s.locale);
  const [libraryOpen, setLibraryOpen] = useState(false);
  const [pool, setPool] = useState<AffixPool>("mid");
  const active = useMemo(() => activeAffixByPool(rotation, locale), [rotation, locale]);

  return (
    <div className="space-y-5" data-testid="affix-rotation">
      <div className="grid gap-4 md:grid-cols-3">
        {POOL_ORDER.map((p) => {
          const affix = active[p];
          return affix ? <ActiveCard key={p} affix={affix} /> : <PlaceholderCard key={p} pool={p} />;
        })}
      </div>
      <button
        type="button"
        data-testid="affix-library-toggle"
        className="inline-flex items-center gap-2 text-sm font-semibold text-amber-400 hover:text-amber-300"
        onClick={() => setLibraryOpen((open) => !open)}
      >
        {libraryOpen ? t("mplus.hideAll") : t("mplus.viewAll")}
        <span className={`inline-block transition-transform ${libraryOpen ? "rotate-180" : ""}`}>▾</span>
      </button>
      {libraryOpen && (
        <div className="space-y-4" data-testid="affix-library">
          <div className="flex flex-wrap gap-2">
            {POOL_ORDER.map((p) => {
              const color = AffixPools[p].color;
              const chosen = p === pool;
              return (
                <button
                  key={p}
                  type="button"
                  data-testid={`library-pool-${p}`}
                  aria-pressed={chosen}
                  onClick={() => setPool(p)}
                  className={`rounded-lg border px-4 py-2 text-left ${chosen ? "" : "border-white/10 bg-white/5 text-white/50 hover:text-white/80"}`}
                  style={chosen ? { backgroundColor: `${color}1a`, borderColor: `${color}55`, color } : undefined}
                >
                  <div className="text-sm font-semibold">{t(POOL_KEYS[p].label)}</div>
                  <div className="text-[11px] opacity-80">{t(POOL_KEYS[p].range)}</div>
                </button>
              );
            })}
          </div>
          <div className="grid gap-3 sm:grid-cols-2 lg:grid-cols-5">
            {AffixCatalogue.filter((a) => a.pool === pool).map((a) => {
              const shown = localizeAffix(a, locale);
              const color = AffixPools[a.pool].color;
              return (
                <div
                  key={a.id}
                  data-testid="library-card"
                  className="relative overflow-hidden rounded-xl border border-neutral-800 bg-neutral-950/70 p-4"
                >
                  <span className="absolute inset-x-0 top-0 h-0.5" style={{ backgroundColor: `${color}88` }} />
                  <AffixIcon affix={shown} size={40} />
                  <div className="mt-2 font-semibold text-neutral-100">{shown.name}</div>
                  <p className="mt-1 line-clamp-3 text-xs text-neutral-400">{shown.short}</p>
                </div>
              );
            })}
          </div>
        </div>
      )}
    </div>
  );
}
