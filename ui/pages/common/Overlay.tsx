import { useLayoutEffect, type ReactNode } from "react";
import { createPortal } from "react-dom";

/** How strongly an overlay blurs the page under it: the size of the blur its own layer asks for. */
export type OverlayBlur = "sm" | "md";

const open: OverlayBlur[] = [];

function markRoot() {
  const root = document.documentElement;
  if (open.length === 0) delete root.dataset.overlay;
  else root.dataset.overlay = open.includes("md") ? "md" : "sm";
}

/**
 * A modal overlay over the whole window (its child is the fixed, tinted layer that blurs its
 * backdrop). It is drawn into the body, outside the page it covers, and marks the document root
 * `data-overlay` while it is open: painted without compositing WebKit draws no backdrop-filter,
 * so `styles.css` then blurs the page under it with a plain filter, as strongly as `blur` says.
 * The mark is set before the overlay's first paint, so the page never shows sharp behind it.
 */
export function Overlay({ blur, children }: { blur: OverlayBlur; children: ReactNode }) {
  useLayoutEffect(() => {
    open.push(blur);
    markRoot();
    return () => {
      open.splice(open.indexOf(blur), 1);
      markRoot();
    };
  }, [blur]);
  return createPortal(children, document.body);
}
