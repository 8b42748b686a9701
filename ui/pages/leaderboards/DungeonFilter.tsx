import { useLayoutEffect, useMemo, useRef, useState } from "react";
import { useTranslate } from "../../i18n/useTranslate";
import { WINDOW_FROM } from "../common/useListWindow";
import { useScrollArea } from "../common/useScrollArea";
import { WindowedList } from "../common/Windowed";

export interface FilterChip {
  value: "all" | number;
  label: string;
}

// About how wide a chip is: its label at the chips' small type, its padding and border, the gap.
const CHIP_PER_LETTER = 7.5;
const CHIP_FRAME = 26 + 8;

/** Chips in lines of about `width` pixels, in order; the browser still wraps a line it finds too long. */
function packLines(chips: readonly FilterChip[], width: number): FilterChip[][] {
  const lines: FilterChip[][] = [];
  let line: FilterChip[] = [];
  let used = 0;
  for (const chip of chips) {
    const w = CHIP_FRAME + CHIP_PER_LETTER * chip.label.length;
    if (line.length > 0 && used + w > width) {
      lines.push(line);
      line = [];
      used = 0;
    }
    line.push(chip);
    used += w;
  }
  if (line.length > 0) lines.push(line);
  return lines;
}

/**
 * The dungeon filter's chips, wrapping. A long row (thousands of dungeons) keeps to a box of a few
 * lines that scrolls, and only its lines near the visible part are drawn.
 */
export function DungeonFilter({
  chips,
  filter,
  onChoose,
}: {
  chips: readonly FilterChip[];
  filter: "all" | number;
  onChoose: (value: "all" | number) => void;
}) {
  const long = chips.length > WINDOW_FROM;
  const t = useTranslate();
  const box = useRef<HTMLDivElement>(null);
  useScrollArea(box, t("common.scrollArea"));
  const [width, setWidth] = useState(() => window.innerWidth - 96);
  useLayoutEffect(() => {
    if (!long) return;
    const measure = () => setWidth(box.current?.clientWidth || window.innerWidth - 96);
    measure();
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [long]);
  const lines = useMemo(() => (long ? packLines(chips, width) : [chips]), [chips, long, width]);
  return (
    <div ref={box} className={long ? "max-h-28 overflow-y-auto" : undefined} data-testid="dungeon-filter">
      <WindowedList
        as="div"
        items={lines}
        estimate={26}
        gap={8}
        className="flex flex-col gap-2"
        render={(line, _, row) => (
          <div {...row} className="flex flex-wrap gap-2">
            {line.map((chip) => (
              <button
                key={String(chip.value)}
                data-entry={String(chip.value)}
                type="button"
                aria-pressed={filter === chip.value}
                onClick={() => onChoose(chip.value)}
                className={`rounded-full border px-3 py-1 text-xs font-semibold transition ${
                  filter === chip.value
                    ? "border-amber-400/60 bg-amber-500/15 text-amber-200"
                    : "border-neutral-800 text-neutral-400 hover:text-neutral-200"
                }`}
              >
                {chip.label}
              </button>
            ))}
          </div>
        )}
      />
    </div>
  );
}
