// A keyboard player's focus stays in view when the layout moves it: a section drawn above it, a
// list above it grown. Only a focus the keyboard gave (a click's is where the pointer is), and only
// until the player scrolls or points: after that the view is theirs. A scroll that leaves the
// focused control where it is in its page (a message brought into view below it) moves nothing.

import { watchLayoutChanges } from "../common/layoutChanges";

/** Keys that scroll the box the focus is in, unless a field takes them (or, for Space, a control). */
const SCROLL_KEYS = new Set([
  "PageUp",
  "PageDown",
  "Home",
  "End",
  "ArrowUp",
  "ArrowDown",
  "ArrowLeft",
  "ArrowRight",
  " ",
]);
const FIELD = 'input, textarea, select, [contenteditable=""], [contenteditable="true"]';
const PRESSED_BY_SPACE = 'button, summary, [role="button"], [role="tab"], [role="checkbox"], [role="switch"]';
/** Keys a row of tabs takes for itself. */
const TAB_KEYS = new Set(["ArrowLeft", "ArrowRight", "Home", "End"]);
const MODIFIERS = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock", "NumLock", "Fn", "OS"]);

interface Place {
  /** Where the element stands with every scroll undone (moved by layout, not by scrolling). */
  x: number;
  y: number;
  /** Whether it shows whole, inside every box that clips it and the window. */
  whole: boolean;
}

interface Kept extends Place {
  el: HTMLElement;
  stop: () => void;
}

let keyboard = false;
let kept: Kept | null = null;

const clips = (el: Element) => {
  const style = getComputedStyle(el);
  return style.overflowX !== "visible" || style.overflowY !== "visible";
};

function placeOf(el: HTMLElement): Place {
  const r = el.getBoundingClientRect();
  let top = 0;
  let left = 0;
  let bottom = window.innerHeight;
  let right = window.innerWidth;
  // Its place on the screen with every box's scroll undone: a scroll leaves it, a layout moves it.
  let x = r.left + window.scrollX;
  let y = r.top + window.scrollY;
  for (let at = el.parentElement; at && at !== document.documentElement; at = at.parentElement) {
    x += at.scrollLeft;
    y += at.scrollTop;
    if (!clips(at)) continue;
    const b = at.getBoundingClientRect();
    top = Math.max(top, b.top + at.clientTop);
    left = Math.max(left, b.left + at.clientLeft);
    bottom = Math.min(bottom, b.top + at.clientTop + at.clientHeight);
    right = Math.min(right, b.left + at.clientLeft + at.clientWidth);
  }
  return {
    x,
    y,
    whole: r.top >= top - 1 && r.bottom <= bottom + 1 && r.left >= left - 1 && r.right <= right + 1,
  };
}

function release() {
  kept?.stop();
  kept = null;
}

/** The layout changed somewhere around the kept element: brings it back if that moved it out of view. */
function check() {
  if (!kept) return;
  const { el } = kept;
  if (document.activeElement !== el || !el.isConnected) {
    release();
    return;
  }
  let now = placeOf(el);
  const moved = Math.abs(now.x - kept.x) > 1 || Math.abs(now.y - kept.y) > 1;
  if (moved && kept.whole && !now.whole) {
    el.scrollIntoView({ block: "nearest", inline: "nearest" });
    now = placeOf(el);
  }
  Object.assign(kept, now);
}

function keep(el: HTMLElement) {
  release();
  kept = { el, stop: watchLayoutChanges(document.body, check), ...placeOf(el) };
}

function scrollsByKey(e: KeyboardEvent): boolean {
  if (!SCROLL_KEYS.has(e.key)) return false;
  const target = e.target instanceof Element ? e.target : null;
  if (target?.closest(FIELD)) return false;
  if (TAB_KEYS.has(e.key) && target?.closest('[role="tab"]')) return false;
  return !(e.key === " " && target?.closest(PRESSED_BY_SPACE));
}

/**
 * The player scrolled or pointed: the view is theirs, and a focus that moves now (put there by the
 * page, not by a key) is not followed either.
 */
function playerTookTheView() {
  keyboard = false;
  release();
}

function onKeyDown(e: KeyboardEvent) {
  if (MODIFIERS.has(e.key)) return;
  if (scrollsByKey(e)) playerTookTheView();
  else keyboard = true;
}

function onFocusIn(e: FocusEvent) {
  if (keyboard && e.target instanceof HTMLElement) keep(e.target);
  else release();
}

/** A scroll (any: it leaves the element where it is in its page) changes only whether it shows whole. */
function onScroll() {
  if (kept) kept.whole = placeOf(kept.el).whole;
}

/** Installs the watch for the page's whole life. */
export function installKeepFocusInView() {
  document.addEventListener("keydown", onKeyDown, true);
  document.addEventListener("pointerdown", playerTookTheView, true);
  document.addEventListener("mousedown", playerTookTheView, true);
  document.addEventListener("wheel", playerTookTheView, { capture: true, passive: true });
  document.addEventListener("focusin", onFocusIn, true);
  document.addEventListener("scroll", onScroll, { capture: true, passive: true });
}
