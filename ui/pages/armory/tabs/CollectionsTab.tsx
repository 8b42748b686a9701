import { useLayoutEffect, useMemo, useRef, useState } from "react";
import { gameIconUrl, spellPageUrl } from "../../../game/pictures";
import { useTranslate } from "../../../i18n/useTranslate";
import { PictureOr } from "../../common/PictureOr";
import { rowsOf, WINDOW_FROM } from "../../common/useListWindow";
import { WindowedList } from "../../common/Windowed";
import { OutsideLink } from "../OutsideLink";
import type { CollectionEntry, Collections } from "../profile";
import { entryKey } from "../../common/focusRule";

type Kind = "mounts" | "companions";

// A tile is 56 px square, its neighbours 8 px away across and down (h-14 w-14, gap-2).
const TILE = 56;
const GAP = 8;

/** How many tiles a wrapping row `width` pixels wide puts on one line (at least one). */
const tilesPerLine = (width: number) => Math.max(1, Math.floor((width + GAP) / (TILE + GAP)));

/**
 * The tiles in lines as the wrapping row breaks them. A long collection (thousands of mounts) is
 * cut into lines of as many tiles as the row's width holds, so that only the lines near the
 * visible part are drawn while every tile stands where the wrapping put it; a short one is one
 * line that wraps by itself.
 */
function useTileLines(list: readonly CollectionEntry[]) {
  const long = list.length > WINDOW_FROM;
  const box = useRef<HTMLDivElement>(null);
  const [perLine, setPerLine] = useState(1);
  useLayoutEffect(() => {
    const el = box.current;
    if (!long || !el) return;
    const fit = () => setPerLine(tilesPerLine(el.getBoundingClientRect().width));
    fit();
    // The row's width follows the window, and the page's scroll bar as it comes and goes.
    if (typeof ResizeObserver !== "function") return;
    const watch = new ResizeObserver(fit);
    watch.observe(el);
    return () => watch.disconnect();
  }, [long]);
  const lines = useMemo(() => (long ? rowsOf(list, perLine) : [list]), [list, long, perLine]);
  return { box, lines, perLine };
}

export function CollectionsTab({ collections }: { collections: Collections }) {
  const t = useTranslate();
  const [kind, setKind] = useState<Kind>("mounts");
  const label = (k: Kind) => t(k === "mounts" ? "armory.mounts" : "armory.companions");
  const list = collections[kind];
  const { box, lines, perLine } = useTileLines(list);
  return (
    <div className="space-y-4">
      <div className="flex justify-center gap-2">
        {(["mounts", "companions"] as const).map((k) => (
          <button
            key={k}
            type="button"
            onClick={() => setKind(k)}
            className="rounded-md border px-4 py-1.5 text-sm font-semibold"
            style={
              k === kind
                ? { background: "#d4a017", color: "#000", borderColor: "#d4a017" }
                : { color: "#d4a017", borderColor: "#d4a01766" }
            }
            data-testid={`collection-${k}`}
          >
            {label(k)} ({collections[k].length})
          </button>
        ))}
      </div>
      {list.length === 0 ? (
        <p className="text-center text-sm text-neutral-500" data-testid="collection-empty">
          {t("armory.noCollection", { kind: label(kind) })}
        </p>
      ) : (
        <div ref={box}>
          <WindowedList
            as="div"
            items={lines}
            estimate={TILE}
            gap={GAP}
            className="flex flex-col gap-2"
            render={(line, lineIndex, row) => (
              <div {...row} className="flex flex-wrap gap-2">
                {line.map((entry, j) => (
                  <OutsideLink
                    key={`${entry.spellId}-${lineIndex * perLine + j}`}
                    href={entry.spellId === undefined ? undefined : spellPageUrl(entry.spellId)}
                    title={entry.name}
                    className="flex h-14 w-14 items-center justify-center overflow-hidden rounded-md border border-neutral-700 bg-neutral-900 text-lg font-bold text-neutral-300"
                    testId="collection-tile"
                    entry={entryKey(entry.spellId)}
                  >
                    <PictureOr
                      src={entry.icon ? gameIconUrl(entry.icon) : null}
                      fallback={String(entry.name ?? "")
                        .charAt(0)
                        .toUpperCase()}
                      alt=""
                      width={56}
                      height={56}
                      className="h-14 w-14 object-cover"
                      style={{ imageRendering: "-webkit-optimize-contrast" as never }}
                      testId="collection-icon"
                    />
                  </OutsideLink>
                ))}
              </div>
            )}
          />
        </div>
      )}
    </div>
  );
}
