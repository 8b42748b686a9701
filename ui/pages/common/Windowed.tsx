import { Fragment, useMemo, type ReactNode, type Ref } from "react";
import { rowsOf, useGridColumns, useListWindow, type ListWindow } from "./useListWindow";

/** The style sheet's breakpoints: the least window width, in CSS pixels, from which each applies. */
const BREAKPOINTS = { sm: 640, md: 768, lg: 1024, xl: 1280 } as const;

type GridColumns = Partial<Record<keyof typeof BREAKPOINTS, number>>;

/** [minimum window width, columns] steps of the breakpoints named, narrowest first. */
const stepsOf = (columns: GridColumns) =>
  Object.entries(BREAKPOINTS).flatMap(([name, width]) => {
    const n = columns[name as keyof GridColumns];
    return n === undefined ? [] : [[width, n] as const];
  });

interface Props<T> {
  items: readonly T[];
  /** Columns from each breakpoint up, named as the grid classes do (`lg: 3` for `lg:grid-cols-3`); one below all. */
  columns: GridColumns;
  /** About how high a row is, and the room between rows and between columns, in pixels. */
  rowEstimate: number;
  gap: number;
  render: (item: T, index: number) => ReactNode;
  testId?: string;
}

/**
 * The drawn entries in order, each drawn by `entry`; where entries that are not drawn stand
 * between two drawn ones (an entry kept drawn out of view), `space` draws their room.
 */
function entriesWithRoom(
  view: ListWindow<HTMLElement>,
  entry: (index: number) => ReactNode,
  space: (height: number) => ReactNode,
) {
  return view.shown.map((index) => {
    const room = view.spaceBefore.get(index);
    return (
      <Fragment key={index}>
        {room !== undefined && space(room)}
        {entry(index)}
      </Fragment>
    );
  });
}

/** A grid of cards in which only the rows near the visible part are drawn. */
export function WindowedGrid<T>({ items, columns, rowEstimate, gap, render, testId }: Props<T>) {
  const perRow = useGridColumns(1, stepsOf(columns));
  const rows = useMemo(() => rowsOf(items, perRow), [items, perRow]);
  const view = useListWindow<HTMLDivElement>(rows.length, rowEstimate, gap);
  return (
    <div ref={view.listRef} className="flex flex-col" style={{ ...view.padding, gap }} data-testid={testId}>
      {entriesWithRoom(
        view,
        (index) => (
          <div
            key="entry"
            data-index={index}
            ref={view.measure}
            className="grid"
            style={{ gap, gridTemplateColumns: `repeat(${perRow}, minmax(0, 1fr))` }}
          >
            {rows[index].map((item, i) => render(item, index * perRow + i))}
          </div>
        ),
        (height) => (
          <div key="room" aria-hidden style={{ height }} />
        ),
      )}
    </div>
  );
}

/** The room of table rows that are not drawn: one empty row of that height (nothing when none). */
function SpacerRow({ height, columns }: { height: number; columns: number }) {
  if (height <= 0) return null;
  return (
    <tr aria-hidden>
      <td colSpan={columns} style={{ height, padding: 0 }} />
    </tr>
  );
}

/** What a drawn entry's own element carries: its place in the list and the hook that measures it. */
export interface RowProps {
  "data-index": number;
  ref: (el: Element | null) => void;
}

interface ListProps<T> {
  /** The list element; a table body keeps the room of the rows not drawn in a spacer row each side. */
  as: "ul" | "ol" | "div" | "tbody";
  items: readonly T[];
  /** About how high an entry is, and the room the list's styling puts between entries, in pixels. */
  estimate: number;
  gap?: number;
  className?: string;
  /** A table body's columns, which its spacer rows span. */
  columns?: number;
  /** One entry's element, which takes `row`'s props. */
  render: (item: T, index: number, row: RowProps) => ReactNode;
}

/** A list in which only the entries near the visible part are drawn. */
export function WindowedList<T>({ as: Tag, items, estimate, gap, className, columns = 1, render }: ListProps<T>) {
  const view = useListWindow<HTMLElement>(items.length, estimate, gap);
  const Room = Tag === "tbody" ? "tr" : Tag === "div" ? "div" : "li";
  const entries = entriesWithRoom(
    view,
    (index) => (
      <Fragment key="entry">{render(items[index], index, { "data-index": index, ref: view.measure })}</Fragment>
    ),
    (height) =>
      Tag === "tbody" ? (
        <SpacerRow key="room" height={height} columns={columns} />
      ) : (
        <Room key="room" aria-hidden style={{ height }} />
      ),
  );
  const listRef = view.listRef as Ref<never>;
  if (Tag === "tbody") {
    return (
      <tbody className={className} ref={listRef}>
        <SpacerRow height={view.before} columns={columns} />
        {entries}
        <SpacerRow height={view.after} columns={columns} />
      </tbody>
    );
  }
  return (
    <Tag ref={listRef} className={className} style={view.padding}>
      {entries}
    </Tag>
  );
}
