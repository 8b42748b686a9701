import { useMemo, useState } from "react";
import { useSearchParams } from "react-router-dom";
import { cmsApi } from "../../api/cms";
import type { AffixRotation, MythicDungeon, MythicRun, MythicSeason } from "../../api/cmsTypes";
import { AffixPools, UNKNOWN_AFFIX_COLOR, findAffix, localizeAffix } from "../../game/affixes";
import { gameIconUrl } from "../../game/pictures";
import { useTranslate } from "../../i18n/useTranslate";
import { useLiveEffect } from "../common/useLiveEffect";
import { PictureOr } from "../common/PictureOr";
import { ScrollBox } from "../common/ScrollBox";
import { useTabList } from "../common/useTabList";
import { WindowedGrid, WindowedList } from "../common/Windowed";
import { useLocaleStore } from "../../stores/locale";
import { AffixRotationView } from "./AffixRotationView";
import { DungeonFilter, type FilterChip } from "./DungeonFilter";
import { dungeonImageUrl, formatTimeLimit } from "./dungeons";
import { GroupCell } from "./GroupCell";
import { MPLUS_TABS, parseMplusTab, queryForTab, type MplusTab } from "./mplusTab";

const TAB_KEYS: Record<MplusTab, string> = {
  leaderboard: "mplus.tabLeaderboard",
  affixes: "mplus.tabAffixes",
  dungeons: "mplus.tabDungeons",
};

function AffixChip({ entry, locale }: { entry: AffixRotation["rotation"][number]; locale: string }) {
  const affix = findAffix({ id: entry.id, name: entry.name });
  const shown = affix ? localizeAffix(affix, locale) : null;
  const color = affix ? AffixPools[affix.pool].color : UNKNOWN_AFFIX_COLOR;
  return (
    <span
      data-testid="affix-chip"
      className="inline-flex items-center gap-1.5 rounded-full border px-2.5 py-1 text-xs font-semibold"
      style={{ borderColor: `${color}60`, backgroundColor: `${color}14`, color }}
    >
      {affix && <PictureOr src={gameIconUrl(affix.iconName)} fallback={null} alt="" className="h-4 w-4 rounded-sm" />}
      {shown ? shown.name : entry.name}
    </span>
  );
}

function DungeonCard({ dungeon }: { dungeon: MythicDungeon }) {
  const t = useTranslate();
  const src = dungeonImageUrl(dungeon.name);
  return (
    <div
      data-testid="dungeon-card"
      className="group overflow-hidden rounded-xl border border-neutral-800 bg-neutral-950/70"
    >
      <PictureOr
        src={src}
        fallback={null}
        alt=""
        testId="dungeon-map"
        className="h-32 w-full object-cover opacity-70 transition-opacity group-hover:opacity-100"
      />
      <div className="p-4">
        <div className="font-semibold text-neutral-100">{dungeon.name}</div>
        <div className="mt-1 text-xs text-neutral-400">
          {t("mplus.timeLimit")}
          {" · "}
          <span className="font-mono">{formatTimeLimit(dungeon.timeLimitSec)}</span>
        </div>
      </div>
    </div>
  );
}

/** The Mythic+ board: season, this week's affixes, runs with a dungeon filter, rotation and dungeons. */
export default function MythicPlusBoard() {
  const t = useTranslate();
  const locale = useLocaleStore((s) => s.locale);
  const [searchParams, setSearchParams] = useSearchParams();
  // Read once: later changes of the address do not change the selection.
  const [tab, setTab] = useState<MplusTab>(() => parseMplusTab(searchParams.get("tab")));
  const [season, setSeason] = useState<MythicSeason | null>(null);
  const [rotation, setRotation] = useState<AffixRotation | null>(null);
  const [runs, setRuns] = useState<MythicRun[]>([]);
  const [dungeons, setDungeons] = useState<MythicDungeon[]>([]);
  const [filter, setFilter] = useState<"all" | number>("all");
  const [error, setError] = useState<string | null>(null);

  useLiveEffect((isLive) => {
    const fail = (e: unknown) => {
      if (isLive()) setError(String(e));
    };
    cmsApi
      .mplusSeason()
      .then((r) => isLive() && setSeason(r.season ?? null))
      .catch(fail);
    cmsApi.affixes().then((r) => isLive() && setRotation(r));
    cmsApi
      .mplusLeaderboard()
      .then((r) => isLive() && setRuns(r.runs))
      .catch(fail);
    cmsApi
      .mplusDungeons()
      .then((r) => isLive() && setDungeons(r.dungeons))
      .catch(() => undefined);
  }, []);

  const choose = (next: MplusTab) => {
    setTab(next);
    setSearchParams((current) => queryForTab(current, next), { replace: true });
  };
  const tabs = useTabList(MPLUS_TABS, tab, choose);

  // The filter packs its chips (one per dungeon, maybe thousands) into lines again whenever it is
  // given a new list of them: the chips, and the runs they filter, are made only when their sources
  // change, not on every drawing of the board.
  const shownRuns = useMemo(() => (filter === "all" ? runs : runs.filter((r) => r.mapId === filter)), [runs, filter]);
  const chips = useMemo<FilterChip[]>(
    () => [
      { value: "all", label: t("mplus.allDungeons") },
      // A dungeon sent without its map id has no runs to pick out: it gets no chip.
      ...dungeons.flatMap((d) => (d.mapId === undefined ? [] : [{ value: d.mapId, label: d.name ?? "" }])),
    ],
    [dungeons, t],
  );

  return (
    <div className="space-y-5" data-testid="mplus-board" data-tab={tab}>
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h2 className="font-display text-2xl font-semibold text-amber-100">{t("mplus.title")}</h2>
          {season && (
            <p className="mt-1 text-sm text-neutral-400" data-testid="mplus-season">
              {season.name}
              {season.startDate ? ` · since ${String(season.startDate).slice(0, 10)}` : ""}
            </p>
          )}
        </div>
        {rotation && (
          <div className="flex flex-wrap items-center gap-2">
            <span className="text-[11px] font-semibold uppercase tracking-[0.2em] text-neutral-500">
              {t("mplus.thisWeek")}
            </span>
            {rotation.rotation.map((entry, i) => (
              <AffixChip key={`${entry.id}-${i}`} entry={entry} locale={locale} />
            ))}
          </div>
        )}
      </div>

      <div className="flex gap-2" role="tablist">
        {MPLUS_TABS.map((name) => (
          <button
            key={name}
            type="button"
            {...tabs.tab(name)}
            data-testid={`mplus-tab-${name}`}
            className={`rounded-lg px-3 py-1.5 text-sm font-semibold capitalize transition ${
              tab === name
                ? "bg-amber-500/20 text-amber-200 ring-1 ring-amber-400/60"
                : "text-neutral-400 hover:text-neutral-200"
            }`}
          >
            {t(TAB_KEYS[name])}
          </button>
        ))}
      </div>

      {error && (
        <div
          role="alert"
          data-testid="mplus-error"
          className="rounded-lg border border-red-800/70 bg-red-950/50 p-3 text-sm text-red-300"
        >
          {error}
        </div>
      )}

      <div {...tabs.panel}>
        {tab === "leaderboard" && (
          <div className="space-y-4">
            {dungeons.length > 0 && <DungeonFilter chips={chips} filter={filter} onChoose={setFilter} />}
            {shownRuns.length === 0 ? (
              <div className="rounded-xl border border-dashed border-neutral-700 p-8 text-center text-sm text-neutral-500">
                {t("mplus.noRunsYet")}
              </div>
            ) : (
              <ScrollBox className="overflow-x-auto rounded-xl border border-neutral-800 bg-neutral-950/60">
                <table className="w-full text-sm" data-testid="runs-table">
                  <thead className="whitespace-nowrap text-left text-[11px] uppercase tracking-wider text-neutral-500">
                    <tr>
                      <th className="px-3 py-2">#</th>
                      <th className="px-3 py-2">{t("mplus.col.dungeon")}</th>
                      <th className="px-3 py-2">{t("mplus.col.group")}</th>
                      <th className="px-3 py-2">{t("mplus.col.key")}</th>
                      <th className="px-3 py-2">{t("mplus.col.timer")}</th>
                      <th className="px-3 py-2 text-right">{t("mplus.col.score")}</th>
                    </tr>
                  </thead>
                  <WindowedList
                    as="tbody"
                    items={shownRuns}
                    estimate={41}
                    columns={6}
                    className="divide-y divide-neutral-800/70"
                    render={(run, i, row) => (
                      <tr {...row} data-testid="run-row">
                        <td className="whitespace-nowrap px-3 py-2 text-neutral-500" data-testid="run-rank">
                          {i + 1}
                        </td>
                        <td className="px-3 py-2 text-neutral-100">{run.dungeon}</td>
                        <td className="px-3 py-2">
                          <GroupCell members={run.members} leader={run.guid} />
                        </td>
                        <td className="whitespace-nowrap px-3 py-2">
                          <span
                            className="rounded-md bg-amber-500/15 px-1.5 py-0.5 font-mono text-xs font-semibold text-amber-300"
                            data-testid="run-key"
                          >{`+${run.keyLevel ?? ""}`}</span>
                        </td>
                        <td
                          className={`whitespace-nowrap px-3 py-2 font-mono ${run.inTime ? "text-emerald-400" : "text-red-400"}`}
                          data-testid="run-timer"
                        >
                          {run.inTime ? run.timer : `${run.timer ?? ""} ⌚`}
                        </td>
                        <td
                          className="whitespace-nowrap px-3 py-2 text-right font-mono text-neutral-100"
                          data-testid="run-score"
                        >
                          {run.score}
                        </td>
                      </tr>
                    )}
                  />
                </table>
              </ScrollBox>
            )}
          </div>
        )}

        {tab === "affixes" && rotation && <AffixRotationView rotation={rotation} />}

        {tab === "dungeons" &&
          (dungeons.length === 0 ? (
            <p className="text-sm text-neutral-500">{t("mplus.noDungeons")}</p>
          ) : (
            <WindowedGrid
              items={dungeons}
              columns={{ md: 2, lg: 3 }}
              rowEstimate={190}
              gap={16}
              render={(d, i) => <DungeonCard key={`${d.mapId}-${i}`} dungeon={d} />}
            />
          ))}
      </div>
    </div>
  );
}
