import { useLayoutEffect, type RefObject } from "react";

/**
 * Inside a box of web-site HTML, the elements the style sheet lets scroll sideways on their own
 * (`.server-html pre`); the box itself scrolls too.
 */
const OWN_SCROLLERS = "pre";
/** Marks the attributes set here, so that only those are taken away again. */
const MARK = "data-keyboard-scroll";

function scrollsSideways(el: HTMLElement): boolean {
  const overflow = getComputedStyle(el).overflowX;
  return (overflow === "auto" || overflow === "scroll") && el.scrollWidth > el.clientWidth;
}

/** Elements with no role of their own, which take the role of a named region as a Tab stop. */
const GENERIC = new Set(["DIV", "SPAN", "PRE"]);

/**
 * Makes `el` reachable with Tab (`reachable`), named by `label`, so that the arrow keys scroll it:
 * WebKit puts no scroll box in the Tab order. A tab order the page gave it is kept. Taken out again
 * only once it no longer holds the focus: taken out while focused, it would drop the focus.
 */
export function setReachable(el: HTMLElement, reachable: boolean, label: string) {
  if (reachable) {
    if (!el.hasAttribute(MARK) && el.hasAttribute("tabindex")) return;
    el.setAttribute(MARK, "");
    if (el.tabIndex !== 0) el.tabIndex = 0;
    if (GENERIC.has(el.tagName) && el.getAttribute("role") !== "region") el.setAttribute("role", "region");
    if (el.getAttribute("aria-label") !== label) el.setAttribute("aria-label", label);
  } else if (el.hasAttribute(MARK) && el !== document.activeElement) {
    for (const name of [MARK, "tabindex", "aria-label"]) el.removeAttribute(name);
    if (GENERIC.has(el.tagName)) el.removeAttribute("role");
  }
}

/**
 * Makes each box under `root` (itself included) that is wider inside than it shows reachable with
 * Tab, named by `label`. A box that fits is left as the HTML gave it.
 */
export function markSidewaysScrollers(root: HTMLElement, label: string) {
  for (const el of [root, ...root.querySelectorAll<HTMLElement>(OWN_SCROLLERS)]) {
    setReachable(el, scrollsSideways(el), label);
  }
}

/**
 * Keeps the sideways-scrolling boxes under `root` reachable from the keyboard while its content
 * (`content`) and its width change.
 */
export function useKeyboardScrolling(root: RefObject<HTMLElement | null>, content: unknown, label: string) {
  useLayoutEffect(() => {
    const box = root.current;
    if (!box) return;
    let live = true;
    const mark = () => {
      if (live) markSidewaysScrollers(box, label);
    };
    mark();
    if (typeof ResizeObserver !== "function") return;
    // Widths change with the window, and a line's width once its font or a picture has loaded.
    const watch = new ResizeObserver(mark);
    watch.observe(box);
    for (const el of box.querySelectorAll(OWN_SCROLLERS)) watch.observe(el);
    box.addEventListener("load", mark, true);
    // A box kept in the Tab order only while it held the focus is given back once the focus has left.
    const markLater = () => queueMicrotask(mark);
    box.addEventListener("focusout", markLater, true);
    void document.fonts?.ready.then(mark);
    return () => {
      live = false;
      watch.disconnect();
      box.removeEventListener("load", mark, true);
      box.removeEventListener("focusout", markLater, true);
    };
  }, [root, content, label]);
}
