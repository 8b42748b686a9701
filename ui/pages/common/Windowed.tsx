import { useMemo, type ReactNode } from "react";
import { rowsOf, useGridColumns, useListWindow } from "./useListWindow";

interface Props<T> {
  items: readonly T[];
  /** Columns below the first step, and [minimum window width, columns] steps (the grid's breakpoints). */
  columns: readonly [base: number, steps: readonly (readonly [number, number])[]];
  /** About how high a row is, and the room between rows and between columns, in pixels. */
  rowEstimate: number;
  gap: number;
  render: (item: T, index: number) => ReactNode;
  testId?: string;
}

/** A grid of cards in which only the rows near the visible part are drawn. */
export function WindowedGrid<T>({ items, columns, rowEstimate, gap, render, testId }: Props<T>) {
  const perRow = useGridColumns(columns[0], columns[1]);
  const rows = useMemo(() => rowsOf(items, perRow), [items, perRow]);
  const view = useListWindow<HTMLDivElement>(rows.length, rowEstimate, gap);
  return (
    <div ref={view.listRef} className="flex flex-col" style={{ ...view.padding, gap }} data-testid={testId}>
      {view.shown.map(({ index, key }) => (
        <div
          key={key}
          data-index={index}
          ref={view.measure}
          className="grid"
          style={{ gap, gridTemplateColumns: `repeat(${perRow}, minmax(0, 1fr))` }}
        >
          {rows[index].map((item, i) => render(item, index * perRow + i))}
        </div>
      ))}
    </div>
  );
}

/** The room of table rows that are not drawn: one empty row of that height (nothing when none). */
export function SpacerRow({ height, columns }: { height: number; columns: number }) {
  if (height <= 0) return null;
  return (
    <tr aria-hidden>
      <td colSpan={columns} style={{ height, padding: 0 }} />
    </tr>
  );
}
