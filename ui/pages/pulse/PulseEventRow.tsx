import type { PulseEvent } from "../../api/cmsTypes";
import { formatAgo } from "./formatAgo";
import type { RowProps } from "../common/Windowed";

const text = (value: unknown): string => (typeof value === "string" ? value : "");

interface Props {
  event: PulseEvent;
  /** The row's place and measuring hook in a windowed list. */
  row?: RowProps;
}

/** One feed row: a boss kill, or a guild's founding for any other kind. */
export function PulseEventRow({ event, row }: Props) {
  const bossKill = event.kind === "boss_kill";
  let second: string;
  if (bossKill) {
    const guild = text(event.guild);
    const character = text(event.character);
    const who = guild !== "" ? `<${guild}> · ` : character !== "" ? `${character} · ` : "";
    second = who + (text(event.difficulty) || "—");
  } else {
    // A count or level the site left out is left out of the line too.
    const members = event.memberCount;
    const level = event.level ?? 0;
    const count = members === undefined ? "" : `${members} ${members === 1 ? "member" : "members"}`;
    second = [count, level > 0 ? `Lv ${level}` : ""].filter((part) => part !== "").join(" · ");
  }
  return (
    <li
      {...row}
      data-testid="pulse-row"
      className="flex items-center gap-4 rounded-xl border border-neutral-800 bg-neutral-950/60 px-4 py-3"
    >
      <span
        className={`flex h-10 w-10 shrink-0 items-center justify-center rounded-full text-lg ${
          bossKill ? "bg-amber-500/15 ring-1 ring-amber-500/40" : "bg-orange-500/15 ring-1 ring-orange-500/40"
        }`}
      >
        {bossKill ? "⚔" : "🏰"}
      </span>
      <div className="min-w-0 flex-1">
        <div className="truncate" data-testid="pulse-first">
          {bossKill ? (
            <>
              <span className="font-bold text-amber-300">{event.boss}</span>
              <span className="text-neutral-500">{" fell"}</span>
            </>
          ) : (
            <>
              {"<"}
              <span className="font-bold text-orange-400">{event.guild}</span>
              {">"}
              <span className="text-neutral-500">{" banner raised"}</span>
            </>
          )}
        </div>
        <div className="truncate text-xs text-neutral-500" data-testid="pulse-second">
          {second}
        </div>
      </div>
      <span className="shrink-0 font-mono text-xs text-neutral-500" data-testid="pulse-ago">
        {formatAgo(Date.parse(event.at ?? ""))}
      </span>
    </li>
  );
}
