// Long lists draw only the entries near the visible part of the box they scroll in (the page's
// main area, or a box of their own); the room of the others is kept as empty space before and
// after them, so the order, the scroll bar and the layout stay as if every entry were drawn.
// Short lists are drawn whole, as they always were. The entry that holds the focus (or that a
// dialog open now was opened from) stays drawn while it is out of view, with its neighbours, so
// that scrolling never takes the focus away and Tab goes on from it to the next entry.

import { defaultRangeExtractor, measureElement, useVirtualizer, type Range } from "@tanstack/react-virtual";
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  useSyncExternalStore,
  type CSSProperties,
} from "react";
import { pinnedEntries, watchHolders } from "./focusRule";

/** Entries drawn beyond each edge of the visible part, so a short scroll never shows a gap. */
const OVERSCAN = 6;

/** Lists up to this long are drawn whole. */
export const WINDOW_FROM = 60;

const noMeasure = () => undefined;
const NO_SPACE: ReadonlyMap<number, number> = new Map();

/**
 * The nearest ancestor that scrolls vertically, or null (no such box, or no layout at all). A box
 * that only scrolls sideways (a wide table's frame) also computes as scrolling vertically, but it
 * grows with its content, so only a box whose content is taller than itself counts.
 */
function scrollingAncestor(el: Element | null): HTMLElement | null {
  for (let p = el?.parentElement ?? null; p; p = p.parentElement) {
    if (/auto|scroll/.test(getComputedStyle(p).overflowY) && p.scrollHeight > p.clientHeight + 1) return p;
  }
  return null;
}

export interface ListWindow<E extends HTMLElement> {
  /** Goes on the element whose children are the entries. */
  listRef: React.RefObject<E | null>;
  /** The indices of the entries to draw, in list order. */
  shown: number[];
  /** Room, in pixels, of the entries not drawn before and after the drawn ones. */
  before: number;
  after: number;
  /**
   * Room, in pixels, of the entries not drawn between a kept entry out of view and the others: for
   * a drawn entry whose previous one is not drawn, the height of an empty element to put just
   * before it (the list's gap stands on both sides of that element).
   */
  spaceBefore: ReadonlyMap<number, number>;
  /** That room as the list element's padding (for lists whose entries are its children). */
  padding: CSSProperties;
  /** Goes on each drawn entry's element (with `data-index`), which is measured as it is drawn. */
  measure: (el: Element | null) => void;
}

/**
 * A window over `count` entries of about `estimate` pixels each, `gap` pixels apart (the gap the
 * list's own styling puts between its entries).
 */
export function useListWindow<E extends HTMLElement>(count: number, estimate: number, gap = 0): ListWindow<E> {
  const listRef = useRef<E>(null);
  const scroller = useRef<HTMLElement | null>(null);
  const [scrollMargin, setScrollMargin] = useState(0);
  const windowed = count > WINDOW_FROM;
  const pinned = useSyncExternalStore(watchHolders, () => (windowed ? pinnedEntries(listRef.current) : ""));
  const rangeExtractor = useCallback(
    (range: Range) => {
      const indices = new Set(defaultRangeExtractor(range));
      if (pinned === "") return [...indices];
      for (const index of pinned.split(",").map(Number)) {
        for (const i of [index - 1, index, index + 1]) if (i >= 0 && i < range.count) indices.add(i);
      }
      return [...indices].sort((a, b) => a - b);
    },
    [pinned],
  );
  const virtualizer = useVirtualizer({
    count,
    enabled: windowed,
    estimateSize: () => estimate,
    gap,
    overscan: OVERSCAN,
    rangeExtractor,
    scrollMargin,
    getScrollElement: () => (scroller.current ??= scrollingAncestor(listRef.current)),
    // Before the box is known the window's height stands in for it, so the first drawing is short too.
    initialRect: { width: 0, height: window.innerHeight },
    // An entry not laid out (yet) keeps its estimate rather than counting as empty.
    measureElement: (el, entry, instance) => measureElement(el, entry, instance) || estimate,
  });

  // Where the list starts inside its scrolling box: content above it may change at any render.
  useLayoutEffect(() => {
    if (!windowed) return;
    const list = listRef.current;
    const box = scroller.current ?? scrollingAncestor(list);
    if (!list || !box) return;
    const margin = Math.round(list.getBoundingClientRect().top - box.getBoundingClientRect().top + box.scrollTop);
    if (margin !== scrollMargin) setScrollMargin(margin);
  });

  if (!windowed) {
    const shown = Array.from({ length: count }, (_, index) => index);
    return { listRef, shown, before: 0, after: 0, spaceBefore: NO_SPACE, padding: {}, measure: noMeasure };
  }
  const items = virtualizer.getVirtualItems();
  const first = items[0];
  const last = items[items.length - 1];
  const before = first ? first.start - scrollMargin : 0;
  const after = last ? Math.max(0, virtualizer.getTotalSize() - (last.end - scrollMargin)) : 0;
  const spaceBefore = new Map<number, number>();
  for (let k = 1; k < items.length; k++) {
    if (items[k].index !== items[k - 1].index + 1) {
      spaceBefore.set(items[k].index, Math.max(0, items[k].start - items[k - 1].end - 2 * gap));
    }
  }
  return {
    listRef,
    shown: items.map((v) => v.index),
    before,
    after,
    spaceBefore,
    padding: { paddingTop: before, paddingBottom: after },
    measure: virtualizer.measureElement,
  };
}

/**
 * The number of grid columns at the window's width: `base`, or the columns of the widest step
 * whose minimum width (in CSS pixels, as the style sheet's breakpoints) the window reaches.
 */
export function useGridColumns(base: number, steps: readonly (readonly [minWidth: number, columns: number])[]): number {
  const columnsAt = (width: number) => steps.reduce((cols, [min, n]) => (width >= min ? n : cols), base);
  const [columns, setColumns] = useState(() => columnsAt(window.innerWidth));
  useEffect(() => {
    const onResize = () => setColumns(columnsAt(window.innerWidth));
    window.addEventListener("resize", onResize);
    onResize();
    return () => window.removeEventListener("resize", onResize);
    // The steps are constants of each caller.
  }, []);
  return columns;
}

/** The entries in rows of `size`, in order (the last row may be shorter). */
export function rowsOf<T>(items: readonly T[], size: number): T[][] {
  const rows: T[][] = [];
  for (let i = 0; i < items.length; i += size) rows.push(items.slice(i, i + size));
  return rows;
}
