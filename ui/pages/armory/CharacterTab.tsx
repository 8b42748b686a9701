import type { ReactNode } from "react";
import { useTranslate } from "../../i18n/useTranslate";
import {
  className as classNameOf,
  FactionColors,
  factionOfRace,
  PaperDoll,
  powerOfClass,
  raceName,
} from "../../game/gameTables";
import {
  classBadgeUrl,
  classIconUrl,
  GameIcons,
  gameIconUrl,
  raceBadgeUrl,
  racePortraitUrl,
} from "../../game/pictures";
import { EquipmentSlot } from "./EquipmentSlot";
import { PictureOr } from "../common/PictureOr";
import { FallbackImage } from "./FallbackImage";
import { formatCount, formatPlayedTime } from "./format";
import { CrossedSwordsIcon } from "./icons";
import type { ArmoryProfile, EquipmentEntry } from "./profile";
import { SectionHeading } from "./SectionHeading";

interface Props {
  profile: ArmoryProfile;
  icons: ReadonlyMap<number, string>;
}

/** Equipment by slot; a later entry for a slot replaces an earlier one. */
export function equipmentBySlot(entries: readonly EquipmentEntry[]): Map<number, EquipmentEntry> {
  const bySlot = new Map<number, EquipmentEntry>();
  for (const e of entries) bySlot.set(e.slot, e);
  return bySlot;
}

function ResourceBar({
  label,
  value,
  color,
  fill,
  testId,
}: {
  label: string;
  /** A value the site left out reads 0, as every number of the sheet does. */
  value: number | undefined;
  color: string;
  fill: string;
  testId: string;
}) {
  return (
    <div className="flex-1" data-testid={testId}>
      <div className="mb-1 flex justify-between text-xs font-semibold">
        <span style={{ color }}>{label}</span>
        <span className="text-neutral-200" data-testid={`${testId}-value`}>
          {formatCount(value)}
        </span>
      </div>
      <div className="h-3 w-full rounded-full" style={{ background: fill }} />
    </div>
  );
}

function TotalCard({
  icon,
  label,
  value,
  testId,
}: {
  icon: string | undefined;
  label: string;
  value: ReactNode;
  testId: string;
}) {
  return (
    <div className="flex items-center gap-3 rounded-lg border border-neutral-800 bg-black/30 p-3" data-testid={testId}>
      <PictureOr src={icon} fallback={null} alt="" className="h-9 w-9 rounded" />
      <div>
        <div className="text-[11px] uppercase tracking-wider text-neutral-400">{label}</div>
        <div className="font-semibold text-neutral-100" data-testid={`${testId}-value`}>
          {value}
        </div>
      </div>
    </div>
  );
}

export function CharacterTab({ profile, icons }: Props) {
  const t = useTranslate();
  const c = profile.character;
  const race = raceName(c.race);
  const cls = classNameOf(c.class);
  const faction = factionOfRace(c.race);
  const factionColor = FactionColors[faction];
  const power = powerOfClass(c.class);
  const portrait = racePortraitUrl(race, c.gender === 1) ?? raceBadgeUrl(race);
  const classPicture = classIconUrl(cls) ?? classBadgeUrl(cls);
  const bySlot = equipmentBySlot(profile.equipment);
  const stats = profile.stats;
  const horde = faction === "Horde";

  const slotColumn = (slots: typeof PaperDoll.left) => (
    <div className="flex flex-col gap-2">
      {slots.map((s) => (
        <EquipmentSlot key={s.slot} slotId={s.slot} item={bySlot.get(s.slot)} icons={icons} />
      ))}
    </div>
  );

  const statRows: Array<[string, ReactNode, string]> = stats
    ? [
        ["armory.statHealth", formatCount(stats.maxHealth), "#22c55e"],
        ["armory.strength", formatCount(stats.strength), "#c79c6e"],
        ["armory.agility", formatCount(stats.agility), "#fff569"],
        ["armory.stamina", formatCount(stats.stamina), "#ff7d0a"],
        ["armory.intellect", formatCount(stats.intellect), "#69ccf0"],
        ["armory.spirit", formatCount(stats.spirit), "#f58cba"],
        ["armory.statArmor", formatCount(stats.armor), "#c0c0c0"],
        ["armory.attackPower", formatCount(stats.attackPower), "#c41f3b"],
        ["armory.spellPower", formatCount(stats.spellPower), "#69ccf0"],
        ["armory.crit", `${stats.critPct ?? 0}%`, "#ff7d0a"],
        ["armory.resilience", formatCount(stats.resilience), "#a335ee"],
      ]
    : [];

  return (
    <div className="space-y-6" data-testid="character-tab">
      <header className="flex items-center gap-4">
        <div className="flex h-20 w-20 shrink-0 items-center justify-center overflow-hidden rounded-xl border-2 border-amber-700/60 bg-neutral-900">
          {portrait ? (
            <FallbackImage
              src={portrait}
              fallback={raceBadgeUrl(race)}
              alt={race}
              className="h-full w-full object-cover"
              testId="armory-portrait"
            />
          ) : (
            <span className="text-3xl font-bold text-neutral-500" data-testid="armory-portrait-unknown">
              ?
            </span>
          )}
        </div>
        <div className="min-w-0 space-y-2">
          <h1
            className="truncate font-display text-4xl font-black tracking-wide"
            style={{ color: "#d4a017" }}
            data-testid="armory-name"
          >
            {c.name.toUpperCase()}
          </h1>
          <div className="flex flex-wrap items-center gap-2 text-sm">
            <span className="rounded border border-neutral-700 bg-black/40 px-2 py-0.5 font-semibold text-neutral-200">
              {t("armory.level", { level: c.level })}
            </span>
            <span
              className="rounded border border-neutral-700 bg-black/40 px-2 py-0.5 text-neutral-200"
              data-testid="armory-race"
            >
              {race}
            </span>
            {classPicture ? (
              <FallbackImage
                src={classPicture}
                fallback={classBadgeUrl(cls)}
                alt={cls}
                title={cls}
                className="h-7 w-7 rounded"
                testId="armory-class"
              />
            ) : null}
            <span
              className="rounded border px-2 py-0.5 font-semibold"
              style={{ color: factionColor, borderColor: `${factionColor}40`, background: `${factionColor}15` }}
              data-testid="armory-faction"
            >
              {faction}
            </span>
            {c.online ? (
              <span
                className="flex items-center gap-1 rounded-full border border-green-500/40 bg-green-500/10 px-2 py-0.5 text-xs text-green-400"
                data-testid="armory-online"
              >
                <span className="h-1.5 w-1.5 rounded-full bg-green-400" />
                {t("common.online")}
              </span>
            ) : null}
          </div>
        </div>
      </header>

      {stats ? (
        <div className="flex gap-4" data-testid="resource-bars">
          <ResourceBar
            label={t("armory.statHealth")}
            value={stats.maxHealth}
            color="#22c55e"
            fill="linear-gradient(to right, #166534, #22c55e)"
            testId="bar-health"
          />
          <ResourceBar
            label={t(power.labelKey)}
            value={profile.maxPower && profile.maxPower > 0 ? profile.maxPower : 100}
            color={power.color}
            fill={`linear-gradient(to right, ${power.color}80, ${power.color})`}
            testId="bar-power"
          />
        </div>
      ) : null}

      <div className="flex flex-col items-center gap-3">
        <div className="flex w-full items-start justify-center gap-4">
          {slotColumn(PaperDoll.left)}
          <div className="flex min-h-[480px] max-w-sm flex-1 flex-col justify-center rounded-xl border border-neutral-800 bg-black/30 p-4">
            {stats ? (
              <div data-testid="base-stats">
                <SectionHeading>{t("armory.baseStats")}</SectionHeading>
                <dl className="space-y-1 text-sm">
                  {statRows.map(([key, value, color]) => (
                    <div key={key} className="flex justify-between border-b border-neutral-800/60 py-1">
                      <dt className="text-neutral-300">{t(key)}</dt>
                      <dd className="font-semibold" style={{ color }} data-testid={`stat-${key}`}>
                        {value}
                      </dd>
                    </div>
                  ))}
                </dl>
              </div>
            ) : (
              <div className="flex flex-col items-center gap-3 text-center" data-testid="model-preview">
                <div className="flex h-24 w-24 items-center justify-center rounded-full border border-neutral-700 bg-neutral-900 text-neutral-500">
                  <CrossedSwordsIcon size={28} />
                </div>
                <div className="font-semibold text-neutral-300">{t("armory.modelPreview")}</div>
                <div className="text-xs text-neutral-500">{t("armory.modelPreviewHint")}</div>
              </div>
            )}
          </div>
          {slotColumn(PaperDoll.right)}
        </div>
        <div className="flex gap-2">
          {PaperDoll.bottom.map((s) => (
            <EquipmentSlot key={s.slot} slotId={s.slot} item={bySlot.get(s.slot)} icons={icons} />
          ))}
        </div>
      </div>

      <section>
        <SectionHeading>{t("armory.accountTotals")}</SectionHeading>
        <div className="grid grid-cols-2 gap-3 sm:grid-cols-4">
          <TotalCard
            icon={gameIconUrl(horde ? GameIcons.honorHorde : GameIcons.honorAlliance)}
            label={t("armory.honor")}
            value={formatCount(c.honorPoints)}
            testId="total-honor"
          />
          <TotalCard
            icon={gameIconUrl(horde ? GameIcons.conquestHorde : GameIcons.conquestAlliance)}
            label={t("armory.conquest")}
            value={formatCount(c.conquestPoints)}
            testId="total-conquest"
          />
          <TotalCard
            icon={gameIconUrl(GameIcons.honorableKills)}
            label={t("armory.hks")}
            value={formatCount(c.totalKills)}
            testId="total-hks"
          />
          <TotalCard
            icon={gameIconUrl(GameIcons.timePlayed)}
            label={t("armory.played")}
            value={formatPlayedTime(c.totaltime)}
            testId="total-played"
          />
        </div>
      </section>
    </div>
  );
}
