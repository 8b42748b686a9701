import { useLayoutEffect, useRef, useSyncExternalStore, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { firstControl, holdOpener, moveFocus, openerNow, returnFocus, useFocusRegion } from "./focusRule";

/** How strongly an overlay blurs the page under it: the size of the blur its own layer asks for. */
export type OverlayBlur = "sm" | "md";

const open: OverlayBlur[] = [];

function markRoot() {
  const root = document.documentElement;
  if (open.length === 0) delete root.dataset.overlay;
  else root.dataset.overlay = open.includes("md") ? "md" : "sm";
}

/** The open overlays' layers, the one on top last: only that one takes the keyboard. */
const layers: HTMLElement[] = [];
/** The body's children made inert by an overlay (never one that was inert already). */
const madeInert = new Set<Element>();
const watchers = new Set<() => void>();

/** Everything in the body but the top layer is inert while a layer is open: neither Tab nor a click reaches it. */
function settleInert() {
  const top = layers.at(-1);
  for (const el of [...madeInert]) {
    if (el === top || !top || !el.isConnected) {
      el.removeAttribute("inert");
      madeInert.delete(el);
    }
  }
  if (!top) return;
  for (const child of Array.from(document.body.children)) {
    if (child === top || child.hasAttribute("inert")) continue;
    child.setAttribute("inert", "");
    madeInert.add(child);
  }
}

/** Gives the focus to the layer's first control, else to its dialog box itself, scrolling nothing. */
function focusInto(layer: HTMLElement) {
  const first = firstControl(layer);
  if (first) {
    moveFocus(first);
    return;
  }
  const box = layer.querySelector<HTMLElement>('[role="dialog"]') ?? layer;
  if (!box.hasAttribute("tabindex")) box.tabIndex = -1;
  moveFocus(box);
}

function subscribe(watch: () => void) {
  watchers.add(watch);
  return () => watchers.delete(watch);
}

/** Whether an overlay covers the page now. */
export const overlayOpen = () => layers.length > 0;

/**
 * Whether an overlay covers the page; the component draws again when that changes. A page that
 * puts the focus somewhere when it shows does so again once the overlay over it has gone (read
 * `overlayOpen()` at the moment of focusing: an overlay opened in the same commit counts too).
 */
export const useOverlayOpen = () => useSyncExternalStore(subscribe, overlayOpen);

/**
 * A modal overlay over the whole window (its child is the fixed, tinted layer that blurs its
 * backdrop). It is drawn into the body, outside the page it covers, and marks the document root
 * `data-overlay` while it is open: painted without compositing WebKit draws no backdrop-filter,
 * so `styles.css` then blurs the page under it with a plain filter, as strongly as `blur` says.
 * The mark is set before the overlay's first paint, so the page never shows sharp behind it.
 *
 * It takes the keyboard while it is the top one: the focus moves into it when it opens, the rest
 * of the window is inert, Escape calls `onClose` (an overlay without one stays), and on close the
 * focus goes back to the control it was opened from (kept in its place meanwhile, or the same
 * entry's new element when it was drawn anew), unless the page has moved it meanwhile. It is a
 * focus region: a control pressed inside it that goes away (a dialog's step changing) hands the
 * focus to its first control; an opener switched off by then, or gone, hands it to what its own
 * region declares. `returnTo(opener)`, asked as the overlay closes, may name another place for the
 * focus than the opener (a dialog closed by the outcome of its own action: a place no key
 * presses, so that a second press of the key that confirmed does not open it again); null keeps
 * the opener.
 */
export function Overlay({
  blur,
  onClose,
  returnTo,
  children,
}: {
  blur: OverlayBlur;
  onClose?: () => void;
  returnTo?: (opener: Element) => HTMLElement | null;
  children: ReactNode;
}) {
  const layer = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  const placeAfter = useRef(returnTo);
  placeAfter.current = returnTo;
  useFocusRegion(layer);

  useLayoutEffect(() => {
    open.push(blur);
    markRoot();
    return () => {
      open.splice(open.indexOf(blur), 1);
      markRoot();
    };
  }, [blur]);

  useLayoutEffect(() => {
    const el = layer.current!;
    const before = openerNow();
    const release = before ? holdOpener(before.control) : () => undefined;
    layers.push(el);
    settleInert();
    focusInto(el);
    for (const watch of watchers) watch();
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || layers.at(-1) !== el || !close.current) return;
      e.preventDefault();
      close.current();
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      layers.splice(layers.indexOf(el), 1);
      settleInert();
      const now = document.activeElement;
      const focusLost = !now || now === document.body || el.contains(now);
      const place = before?.control.isConnected ? placeAfter.current?.(before.control) : null;
      if (focusLost && place) moveFocus(place);
      else if (focusLost && before) returnFocus(before);
      release();
      for (const watch of watchers) watch();
    };
  }, []);

  return createPortal(
    <div ref={layer} data-overlay-layer="">
      {children}
    </div>,
    document.body,
  );
}
