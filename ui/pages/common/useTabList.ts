// A row of tabs (`role="tab"`) as the keyboard knows them: Tab reaches the selected tab only, the
// arrow keys choose the previous or next one (round the row), Home and End the first and the last;
// the focus goes with the choice.

import { useId, type KeyboardEvent } from "react";
import { moveFocus } from "./focusRule";

/** The tab a key moves to from the one at `at` in a row of `count`, or null for a key that moves nothing. */
export function tabAfterKey(key: string, at: number, count: number): number | null {
  switch (key) {
    case "ArrowRight":
      return (at + 1) % count;
    case "ArrowLeft":
      return (at - 1 + count) % count;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}

/**
 * The properties of the tabs `ids` (call `tab(id)` for each) and of the panel they show, with
 * `selected` the chosen tab and `choose` what a click or a key calls.
 */
export function useTabList<T extends string>(ids: readonly T[], selected: T, choose: (id: T) => void) {
  const base = useId();
  const tabId = (id: T) => `${base}tab-${id}`;
  const panelId = `${base}panel`;
  return {
    tab: (id: T) => ({
      role: "tab" as const,
      id: tabId(id),
      "aria-selected": id === selected,
      "aria-controls": panelId,
      tabIndex: id === selected ? 0 : -1,
      onClick: () => choose(id),
      onKeyDown: (e: KeyboardEvent<HTMLElement>) => {
        if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
        const next = tabAfterKey(e.key, ids.indexOf(id), ids.length);
        if (next === null) return;
        e.preventDefault();
        choose(ids[next]);
        const el = document.getElementById(tabId(ids[next]));
        if (el) moveFocus(el, true);
      },
    }),
    panel: { role: "tabpanel" as const, id: panelId, "aria-labelledby": tabId(selected) },
  };
}
