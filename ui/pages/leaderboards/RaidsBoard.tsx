import { useState } from "react";
import { cmsApi } from "../../api/cms";
import type { RaidTier } from "../../api/cmsTypes";
import { useTranslate } from "../../i18n/useTranslate";
import { usePageLoad } from "../common/usePageLoad";
import { raidProgress } from "./raids";

/** Boss kills per raid tier, with the server's content patch. */
export default function RaidsBoard() {
  const t = useTranslate();
  const [raids, setRaids] = useState<RaidTier[]>([]);
  const [patch, setPatch] = useState("");
  const { loading, error } = usePageLoad(cmsApi.raids, (reply) => {
    setRaids(reply.raids);
    setPatch(reply.currentPatch ?? "");
  });

  if (loading) return <p className="text-sm text-neutral-500">{t("common.loading")}</p>;
  if (error)
    return (
      <div
        role="alert"
        data-testid="raids-error"
        className="rounded-lg border border-red-800/70 bg-red-950/50 p-3 text-sm text-red-300"
      >
        {error}
      </div>
    );

  return (
    <div className="space-y-5" data-testid="raids-board">
      {patch !== "" && (
        <p className="flex flex-wrap items-center gap-2 text-sm text-neutral-400" data-testid="raids-patch">
          {t("lb.raids.contentPatch")}
          <span className="rounded-full bg-amber-500/15 px-2 py-0.5 font-mono text-xs font-semibold text-amber-300">
            {patch}
          </span>
          {t("lb.raids.showingFrom")}
        </p>
      )}
      {raids.length === 0 && (
        <div className="rounded-xl border border-dashed border-neutral-700 p-8 text-center text-sm text-neutral-500">
          {t("lb.raids.empty")}
        </div>
      )}
      {raids.map((raid, i) => {
        const progress = raidProgress(raid.bosses);
        return (
          <section
            key={`${raid.raid}-${i}`}
            data-testid="raid-section"
            className="rounded-xl border border-neutral-800 bg-neutral-950/60 p-5"
          >
            <header className="flex flex-wrap items-start justify-between gap-4">
              <div>
                <h3 className="font-display text-xl font-semibold text-amber-100">{raid.raid}</h3>
                <p className="text-xs text-neutral-500">
                  {raid.tier}
                  {raid.patch ? ` · ${t("lb.raids.patch", { patch: raid.patch })}` : ""}
                </p>
              </div>
              <div className="flex items-center gap-3">
                <div className="h-2 w-32 overflow-hidden rounded-full bg-neutral-800">
                  <div
                    className="h-full bg-amber-400"
                    data-testid="raid-bar"
                    style={{ width: `${progress.percent}%` }}
                  />
                </div>
                <span
                  className="font-mono text-sm text-neutral-300"
                  data-testid="raid-count"
                >{`${progress.killed} / ${progress.total}`}</span>
              </div>
            </header>
            <ul className="mt-4 grid gap-2 md:grid-cols-2">
              {(raid.bosses ?? []).map((boss, j) => (
                <li
                  key={`${boss.name}-${j}`}
                  data-testid="raid-boss"
                  className={`rounded-lg border p-3 ${boss.killed ? "border-emerald-800/60 bg-emerald-950/30" : "border-neutral-800 bg-neutral-900/40"}`}
                >
                  <div className="flex items-center justify-between gap-2">
                    <span className="font-semibold text-neutral-100">{boss.name}</span>
                    {boss.killed ? (
                      <span className="text-xs font-semibold uppercase text-emerald-400">{t("lb.raids.down")}</span>
                    ) : (
                      <span className="text-xs uppercase text-neutral-500">{t("lb.col.alive")}</span>
                    )}
                  </div>
                  {boss.firstKillGuild && (
                    <p className="mt-1 text-xs text-neutral-400" data-testid="first-kill">
                      {t("lb.raids.firstKill", { guild: boss.firstKillGuild, date: boss.firstKillDate ?? "" })}
                    </p>
                  )}
                </li>
              ))}
            </ul>
          </section>
        );
      })}
    </div>
  );
}
