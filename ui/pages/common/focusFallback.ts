// Where the keyboard focus goes when the control that holds it goes away or is switched off.
//
// WebKit then leaves the focus on the page's body, and a keyboard player has lost their place: Tab
// starts again at the top of the window. A part of the page (a focus region: a page, a dialog)
// declares the control a player would go on with there; one watcher for the whole document sees
// the focus fall from a control inside the region and moves it to that control as soon as the
// control can take it. It acts only while the focus is on nothing (the body, or the very control
// that lost the ability to hold it), so a field the player types in, or anything else they put
// the focus on, is never touched.

import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";

/** The elements a player can reach with Tab, unless switched off. */
const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** Picks the control the focus goes on to; none (yet) keeps the region waiting. */
export type NextControl = () => HTMLElement | null | undefined;

interface Region {
  root: RefObject<HTMLElement | null>;
  next: RefObject<NextControl | undefined>;
}

const regions = new Set<Region>();
/**
 * The control that last held the focus, with its ancestors as they were then (it may be gone now),
 * and whether its focus was shown (reached from the keyboard, not by a click).
 */
let held: { control: Element; ancestors: Element[]; shown: boolean } | null = null;
/** The region whose next control takes the focus as soon as it can: the focus fell from inside it. */
let waiting: Region | null = null;
let settleQueued = false;
let observer: MutationObserver | null = null;

/** Whether an element can hold the focus now: in the document, switched on, not inert, not hidden. */
function canHoldFocus(el: Element): el is HTMLElement {
  if (!el.isConnected || !(el instanceof HTMLElement)) return false;
  if (el.matches(":disabled") || el.closest("[inert], [hidden]")) return false;
  return typeof el.checkVisibility !== "function" || el.checkVisibility({ visibilityProperty: true });
}

/** The first control inside `root` that can take the focus now. */
export function firstControl(root: ParentNode): HTMLElement | null {
  for (const el of root.querySelectorAll(FOCUSABLE)) {
    if (canHoldFocus(el) && el.tabIndex >= 0) return el;
  }
  return null;
}

/**
 * Where the focus goes in a region that names no control: back to the control it fell from once
 * that is on again (a button switched off while its work runs), else, that control gone, to the
 * region's first usable control.
 */
function fallenOrFirst(root: HTMLElement): Element | null {
  const fallen = held?.control;
  if (fallen?.isConnected && root.contains(fallen)) return fallen;
  return firstControl(root);
}

function ancestorsOf(el: Element): Element[] {
  const list: Element[] = [];
  for (let at: Element | null = el; at; at = at.parentElement) list.push(at);
  return list;
}

function hold(control: Element, shown: boolean) {
  held = { control, ancestors: ancestorsOf(control), shown };
}

function focusShown(el: Element): boolean {
  try {
    return el.matches(":focus-visible");
  } catch {
    return false;
  }
}

/** The innermost region that held the control, if it is still shown. */
function regionOf(ancestors: Element[]): Region | null {
  const byRoot = new Map<Element, Region>();
  for (const r of regions) if (r.root.current?.isConnected) byRoot.set(r.root.current, r);
  for (const el of ancestors) {
    const region = byRoot.get(el);
    if (region) return region;
  }
  return null;
}

/**
 * The focus is on nothing a player can use: the body, or a control that can no longer hold it.
 * WebKit may leave the focus on a control switched off for a moment: switched on again before the
 * focus has moved (a quick reply), it still counts as fallen, so the place does not depend on timing.
 */
function focusAdrift(): boolean {
  const active = document.activeElement;
  if (!active || active === document.body || active === document.documentElement) return true;
  return active === held?.control && (waiting !== null || !canHoldFocus(active));
}

function settle() {
  settleQueued = false;
  if (!focusAdrift()) {
    waiting = null;
    return;
  }
  if (!waiting) {
    if (!held) return;
    if (canHoldFocus(held.control)) {
      // The control is still there and usable: the player took the focus off it (a click on
      // the page's background), which is theirs to do.
      held = null;
      return;
    }
    waiting = regionOf(held.ancestors);
    if (!waiting) return;
  }
  const root = waiting.root.current;
  if (!regions.has(waiting) || !root?.isConnected) {
    waiting = null;
    return;
  }
  const target = waiting.next.current ? waiting.next.current() : fallenOrFirst(root);
  if (!target || !canHoldFocus(target)) return;
  // Shown as the control it replaces was: a keyboard player sees where they are, a click shows no ring.
  target.focus({ focusVisible: held?.shown ?? false });
  if (document.activeElement === target) waiting = null;
}

function settleSoon() {
  if (settleQueued) return;
  settleQueued = true;
  queueMicrotask(settle);
}

function onFocusIn(e: FocusEvent) {
  if (!(e.target instanceof Element)) return;
  hold(e.target, focusShown(e.target));
  waiting = null;
}

function watch() {
  const active = document.activeElement;
  held = null;
  if (active && active !== document.body) hold(active, focusShown(active));
  document.addEventListener("focusin", onFocusIn, true);
  document.addEventListener("focusout", settleSoon, true);
  // A control removed or switched off loses the focus without any event in WebKit; and the
  // control to go on with becomes usable through a change of the page, not of the focus.
  observer = new MutationObserver(settle);
  observer.observe(document.body, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ["disabled", "inert", "hidden", "class", "style", "tabindex"],
  });
}

function unwatch() {
  document.removeEventListener("focusin", onFocusIn, true);
  document.removeEventListener("focusout", settleSoon, true);
  observer?.disconnect();
  observer = null;
  held = null;
  waiting = null;
}

/**
 * Makes the element at `root` a focus region: when the focus falls from a control inside it (the
 * control is removed, switched off, hidden or made inert), the focus goes to `next()` as soon as
 * that returns a control that can take it. Without `next`, a control switched off gets the focus
 * back once it is on again, and one that is gone hands it to the region's first usable control. Nested
 * regions: the innermost one that held the control decides.
 */
export function useFocusFallback(root: RefObject<HTMLElement | null>, next?: NextControl): void {
  const choose = useRef(next);
  choose.current = next;
  useLayoutEffect(() => {
    const region: Region = { root, next: choose };
    if (regions.size === 0) watch();
    regions.add(region);
    return () => {
      regions.delete(region);
      if (waiting === region) waiting = null;
      if (regions.size === 0) unwatch();
    };
  }, [root]);
  // Whatever this render changed may have made the chosen control usable.
  useEffect(() => settleSoon());
}

/**
 * The control the focus belongs to now: the focused element, or the control it just fell from
 * (one that can no longer hold it), or null.
 */
export function focusedControl(): Element | null {
  const active = document.activeElement;
  if (active && active !== document.body && active !== document.documentElement) return active;
  return held && !canHoldFocus(held.control) ? held.control : null;
}

/**
 * Gives the focus back to `control` (a dialog closing hands it back to its opener). When the
 * control cannot take it now, the focus counts as fallen from it, and the region around it decides
 * where it goes.
 */
export function returnFocus(control: Element) {
  if (control instanceof HTMLElement && canHoldFocus(control)) control.focus();
  if (document.activeElement === control) return;
  hold(control, held?.shown ?? false);
  waiting = null;
  settleSoon();
}
