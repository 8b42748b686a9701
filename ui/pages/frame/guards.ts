// The launcher's window stays out of fullscreen: its size is the host's to manage.

export function installKeyGuard(): void {
  window.addEventListener(
    "keydown",
    (event) => {
      if (event.key === "F11" || (event.key === "Enter" && event.altKey)) {
        event.preventDefault();
        event.stopImmediatePropagation();
      }
    },
    { capture: true },
  );
}

export function installFullscreenGuard(): void {
  document.addEventListener("fullscreenchange", () => {
    if (document.fullscreenElement && typeof document.exitFullscreen === "function") {
      document.exitFullscreen().catch(() => undefined);
    }
  });
}
