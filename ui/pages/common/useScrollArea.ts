// A box that scrolls (the page's main area, a list in a card, a dialog, a wide table's frame):
// - Its offset stays within its content. WebKit keeps a box's offset when its content shrinks
//   below it (another page, another tab), and draws the box empty, or the content part-way up,
//   until the player scrolls.
// - A keyboard player can scroll it: while it scrolls and its content holds no Tab stop, the box
//   itself is one, named by its label (from a control inside it, the keys scroll it already).

import { useLayoutEffect, type RefObject } from "react";
import { watchLayoutChanges } from "./layoutChanges";
import { setReachable } from "./useKeyboardScrolling";

/** What Tab can stop on, unless its tab index is negative or it is switched off or hidden by an attribute. */
const TAB_STOP =
  'button:not([disabled]), [href], input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), summary, [tabindex]';

/** The attributes whose change can make a control a Tab stop or stop it being one. */
const STOP_ATTRIBUTES = ["disabled", "tabindex", "hidden", "inert", "href"];

function holdsTabStop(box: HTMLElement): boolean {
  for (const el of box.querySelectorAll<HTMLElement>(TAB_STOP)) {
    if (el.tabIndex >= 0 && !el.closest("[hidden], [inert]")) return true;
  }
  return false;
}

function scrolls(box: HTMLElement): boolean {
  const style = getComputedStyle(box);
  const down = /auto|scroll/.test(style.overflowY) && box.scrollHeight > box.clientHeight + 1;
  const across = /auto|scroll/.test(style.overflowX) && box.scrollWidth > box.clientWidth + 1;
  return down || across;
}

/** Brings an offset left beyond the content's end back to that end, as the content is now. */
export function clampScrollOffset(box: HTMLElement) {
  const top = Math.max(0, box.scrollHeight - box.clientHeight);
  if (box.scrollTop > top) box.scrollTop = top;
  const left = Math.max(0, box.scrollWidth - box.clientWidth);
  if (box.scrollLeft > left) box.scrollLeft = left;
}

/**
 * Watches the scrolling box `box` (see above) until the returned stop is called; `label` names it
 * as a Tab stop.
 */
export function watchScrollArea(box: HTMLElement, label: string): () => void {
  let overflowing = false;
  const mark = () => setReachable(box, overflowing && !holdsTabStop(box), label);
  const measure = () => {
    clampScrollOffset(box);
    overflowing = scrolls(box);
    mark();
  };
  measure();
  // The content's changes tell when the offset may have to come back, and when the box starts or
  // stops scrolling: looked at once they are laid out, before they are painted.
  const stopMeasuring = watchLayoutChanges(box, measure);
  // Controls come and go with the content: at once, so that Tab never finds the box out of step.
  const stops = new MutationObserver(mark);
  stops.observe(box, { subtree: true, childList: true, attributes: true, attributeFilter: STOP_ATTRIBUTES });
  // A box kept a Tab stop only while it held the focus is given back once the focus has left.
  const markLater = () => queueMicrotask(mark);
  box.addEventListener("focusout", markLater);
  return () => {
    stopMeasuring();
    stops.disconnect();
    box.removeEventListener("focusout", markLater);
  };
}

/** Watches the scrolling box at `box` (see above) while it is drawn; `label` names it as a Tab stop. */
export function useScrollArea(box: RefObject<HTMLElement | null>, label: string) {
  useLayoutEffect(() => {
    const el = box.current;
    return el ? watchScrollArea(el, label) : undefined;
  }, [box, label]);
}
