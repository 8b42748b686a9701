/**
 * Calls `check` once, in the next animation frame (after the page's changes, before it is
 * painted), whenever what is under `root` may have moved or changed size: its elements, texts or
 * attributes changed, a picture loaded, or the window was resized. Returns the stop.
 *
 * Not a ResizeObserver: one that watches boxes high up in the page makes WebKit report a
 * "ResizeObserver loop" error each time a long list below them measures its entries, and every
 * such error shows in the runtime banner.
 */
export function watchLayoutChanges(root: Node, check: () => void): () => void {
  let frame = 0;
  const schedule = () => {
    if (frame === 0) {
      frame = requestAnimationFrame(() => {
        frame = 0;
        check();
      });
    }
  };
  const changes = new MutationObserver(schedule);
  changes.observe(root, { subtree: true, childList: true, attributes: true, characterData: true });
  root.addEventListener("load", schedule, true);
  window.addEventListener("resize", schedule);
  return () => {
    changes.disconnect();
    root.removeEventListener("load", schedule, true);
    window.removeEventListener("resize", schedule);
    if (frame !== 0) cancelAnimationFrame(frame);
  };
}
