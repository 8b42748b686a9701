import { useMemo } from "react";
import { useTranslate } from "../../../i18n/useTranslate";
import { formatRunTime } from "../format";
import type { MythicPlusProfile, RaidProgressEntry } from "../profile";
import { SectionHeading } from "../SectionHeading";
import { WindowedGrid, WindowedList } from "../../common/Windowed";

const GOLD = "#d4a017";

/** The rating shown: totalRating when sent (0 included), else best key times runs. */
export function mythicRating(m: MythicPlusProfile): number {
  return typeof m.totalRating === "number" ? m.totalRating : m.allTimeHighest * m.totalRuns;
}

function KillBar({ label, killed, total, testId }: { label: string; killed: number; total: number; testId: string }) {
  const share = total > 0 ? Math.min(1, Math.max(0, killed / total)) : 0;
  const complete = total > 0 && killed === total;
  return (
    <div className="flex items-center gap-2" data-testid={testId}>
      <span className="w-16 shrink-0 text-[11px] font-bold uppercase" style={{ color: GOLD }}>
        {label}
      </span>
      <div className="relative h-6 flex-1 overflow-hidden rounded bg-neutral-800">
        <div
          className="h-full transition-[width] duration-500"
          style={{ width: `${share * 100}%`, background: complete ? "#22c55e" : GOLD }}
          data-testid={`${testId}-fill`}
        />
        <span
          className="absolute inset-0 flex items-center justify-center text-xs font-semibold text-white"
          data-testid={`${testId}-text`}
        >
          {killed}/{total}
        </span>
      </div>
    </div>
  );
}

function RaidCard({ raid }: { raid: RaidProgressEntry }) {
  const t = useTranslate();
  return (
    <div
      className="overflow-hidden rounded-lg border border-neutral-800"
      style={{ background: "#0d0d1a" }}
      data-testid="raid-card"
    >
      <div className="relative h-36">
        {raid.image ? (
          <img
            src={raid.image}
            alt=""
            className="h-full w-full object-cover"
            onError={(e) => {
              e.currentTarget.style.display = "none";
            }}
          />
        ) : null}
        <div className="absolute inset-0" style={{ background: "linear-gradient(to top, #0d0d1a, transparent)" }} />
      </div>
      <div className="space-y-2 p-3">
        <div className="font-semibold text-neutral-100">{raid.raidName}</div>
        <KillBar
          label={t("armory.normal")}
          killed={raid.normalKills ?? 0}
          total={raid.totalBosses ?? 0}
          testId="kill-normal"
        />
        <KillBar
          label={t("armory.heroic")}
          killed={raid.heroicKills ?? 0}
          total={raid.totalBosses ?? 0}
          testId="kill-heroic"
        />
      </div>
    </div>
  );
}

function Tile({ label, value, testId }: { label: string; value: string | number; testId: string }) {
  return (
    <div className="rounded-lg border border-neutral-800 bg-black/30 p-3 text-center" data-testid={testId}>
      <div className="text-[11px] uppercase tracking-wider text-neutral-400" data-testid={`${testId}-label`}>
        {label}
      </div>
      <div className="text-xl font-bold" style={{ color: GOLD }} data-testid={`${testId}-value`}>
        {value}
      </div>
    </div>
  );
}

export function DungeonsRaidsTab({
  mythicPlus,
  raidProgress,
}: {
  mythicPlus: MythicPlusProfile;
  raidProgress: readonly RaidProgressEntry[];
}) {
  const t = useTranslate();
  const dungeons = mythicPlus.dungeons ?? [];
  const history = mythicPlus.history;
  const byScore = useMemo(() => [...dungeons].sort((a, b) => (b.bestScore ?? 0) - (a.bestScore ?? 0)), [dungeons]);
  return (
    <div className="space-y-8">
      <section>
        <SectionHeading>{t("armory.raidProgression")}</SectionHeading>
        {raidProgress.length === 0 ? (
          <p className="text-center text-sm text-neutral-500">{t("armory.noRaids")}</p>
        ) : (
          <WindowedGrid
            items={raidProgress}
            columns={{ sm: 2, lg: 3, xl: 4 }}
            rowEstimate={236}
            gap={12}
            render={(raid, i) => <RaidCard key={`${raid.raidName}-${i}`} raid={raid} />}
          />
        )}
      </section>
      <section>
        <SectionHeading>{t("armory.mythicPlusRating")}</SectionHeading>
        <div className="mb-4 text-center text-5xl font-black" style={{ color: GOLD }} data-testid="mplus-rating">
          {mythicRating(mythicPlus)}
        </div>
        <div className="mb-4 grid grid-cols-3 gap-3">
          <Tile label={t("armory.allTimeBest")} value={`+${mythicPlus.allTimeHighest}`} testId="tile-best" />
          <Tile label={t("armory.totalRuns")} value={mythicPlus.totalRuns} testId="tile-runs" />
          {dungeons.length > 0 ? (
            <Tile label="Dungeons" value={dungeons.length} testId="tile-third" />
          ) : (
            <Tile label={t("armory.trackedWeeks")} value={history.length} testId="tile-third" />
          )}
        </div>
        {byScore.length > 0 ? (
          <WindowedList
            as="ul"
            items={byScore}
            estimate={36}
            gap={4}
            className="space-y-1"
            render={(d, _, row) => (
              <li
                {...row}
                className="flex items-center gap-3 rounded bg-black/30 px-3 py-2 text-sm"
                data-testid="dungeon-row"
              >
                <span className="min-w-0 flex-1 truncate text-neutral-100">{d.mapName}</span>
                <span className="font-semibold" style={{ color: GOLD }}>
                  +{d.bestKeyLevel}
                </span>
                <span className="w-14 text-right text-neutral-300">{d.bestScore}</span>
                <span
                  className="w-20 text-right"
                  style={{ color: d.inTime ? "#22c55e" : "#f97316" }}
                  data-testid="dungeon-time"
                >
                  {formatRunTime(d.bestTimeMs)}
                  {(d.timeLimitMs ?? 0) > 0 && d.inTime ? " ✓" : ""}
                </span>
              </li>
            )}
          />
        ) : history.length > 0 ? (
          <ul className="space-y-1">
            {history.map((w, i) => (
              <li
                key={`${w.week}-${i}`}
                className="flex items-center gap-3 rounded bg-black/30 px-3 py-2 text-sm"
                data-testid="week-row"
              >
                {/* A week the site left unnumbered shows the word alone; uncounted runs read 0. */}
                <span className="flex-1 text-neutral-100">{t("armory.weekN", { n: w.week ?? "" })}</span>
                <span className="font-semibold" style={{ color: GOLD }}>
                  +{w.highestKey}
                </span>
                <span className="text-neutral-300">
                  {t(w.runs === 1 ? "armory.runs.one" : "armory.runs.many", { count: w.runs ?? 0 })}
                </span>
              </li>
            ))}
          </ul>
        ) : null}
      </section>
    </div>
  );
}
