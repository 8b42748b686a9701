// Feeds the ambient-motion store from what the window tells the page: WebKitGTK reports a hidden
// or minimised window as visibilitychange (document hidden) and a window that lost the keyboard
// focus as a blur of the window; the system's reduced-motion wish comes as a media query; a game
// started from the Play flow ends with game:closed.

import { onGameClosed } from "../../api/launcher";
import { useAmbientMotion } from "../../stores/ambientMotion";

const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";

/** Installs the listeners for the page's lifetime; the returned function removes them (tests). */
export function installAmbientMotionWatch(): () => void {
  const store = useAmbientMotion.getState();
  const readWindow = () => {
    store.setWindowVisible(document.visibilityState !== "hidden");
    store.setWindowFocused(document.hasFocus());
  };
  readWindow();
  document.addEventListener("visibilitychange", readWindow);
  window.addEventListener("focus", readWindow);
  window.addEventListener("blur", readWindow);

  const media = typeof window.matchMedia === "function" ? window.matchMedia(REDUCED_MOTION) : null;
  const readMedia = () => store.setReducedMotion(media?.matches ?? false);
  readMedia();
  media?.addEventListener("change", readMedia);

  let active = true;
  let unlisten: (() => void) | null = null;
  onGameClosed(() => useAmbientMotion.getState().gameEnded()).then(
    (off) => {
      if (active) unlisten = off;
      else off();
    },
    (e) => console.warn("game:closed subscription failed:", e),
  );

  return () => {
    active = false;
    unlisten?.();
    document.removeEventListener("visibilitychange", readWindow);
    window.removeEventListener("focus", readWindow);
    window.removeEventListener("blur", readWindow);
    media?.removeEventListener("change", readMedia);
  };
}
