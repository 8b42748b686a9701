import { Link } from "react-router-dom";
import { classTextColor } from "../../game/gameTables";
import { classBadgeUrl, classIconUrl, factionIconUrl, raceBadgeUrl, racePortraitUrl } from "../../game/pictures";
import { FallbackImage } from "../armory/FallbackImage";
import type { CharacterSummary } from "../../api/cmsTypes";
import { entryKey } from "../common/focusRule";

const CARD = "flex items-center gap-3 rounded-xl border border-neutral-800/80 bg-stone-950/70 p-3";

export function CharacterCard({ character }: { character: CharacterSummary }) {
  const c = character;
  const portrait = racePortraitUrl(c.race, c.gender === "Female") ?? raceBadgeUrl(c.race);
  const classPicture = classIconUrl(c.className) ?? classBadgeUrl(c.className);
  const faction = c.faction ?? "";
  const content = (
    <>
      <div className="h-12 w-12 shrink-0 overflow-hidden rounded-lg border border-neutral-700 bg-neutral-900">
        <FallbackImage
          src={portrait}
          fallback={raceBadgeUrl(c.race)}
          alt={c.race ?? ""}
          className="h-full w-full object-cover"
          testId="card-portrait"
        />
      </div>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <FallbackImage
            src={classPicture}
            fallback={classBadgeUrl(c.className)}
            alt={c.className ?? ""}
            className="h-5 w-5 shrink-0 rounded"
            testId="card-class"
          />
          <span
            className="truncate font-semibold"
            style={{ color: classTextColor(c.className) }}
            data-testid="card-name"
          >
            {c.name}
          </span>
          <img
            src={factionIconUrl(faction)}
            alt={faction}
            title={faction}
            className="ml-auto h-4 w-4 shrink-0"
            data-testid="card-faction"
          />
        </div>
        <div className="text-xs text-neutral-400" data-testid="card-line">
          {c.race} {c.className} · Lv{c.level}
        </div>
        {c.guild ? <div className="truncate text-xs text-amber-200/80">&lt;{c.guild}&gt;</div> : null}
        {c.online === true ? (
          <div className="text-[10px] font-semibold uppercase tracking-wider text-green-400">Online</div>
        ) : null}
      </div>
    </>
  );
  // The armory finds a sheet by name: a character the site sent without one is shown, but opens
  // nothing (a link to "/armory/" or "/armory/undefined" would only find "not found").
  if (!c.name?.trim()) {
    return (
      <div className={CARD} data-testid="character-card" data-entry={entryKey(c.id)}>
        {content}
      </div>
    );
  }
  return (
    <Link
      to={`/armory/${encodeURIComponent(c.name)}`}
      className={`${CARD} transition hover:border-amber-500/60 hover:bg-stone-900/80`}
      data-testid={`character-card-${c.name}`}
      data-entry={entryKey(c.id)}
    >
      {content}
    </Link>
  );
}
