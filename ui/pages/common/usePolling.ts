import { useRef } from "react";
import { useLiveEffect } from "./useLiveEffect";

/**
 * Runs `tick` when the caller appears and then every `intervalMs` until it goes. `tick` is given
 * a function that tells whether the caller is still shown, so replies that arrive after it went
 * can be dropped.
 */
export function usePolling(tick: (isLive: () => boolean) => void, intervalMs: number): void {
  const tickRef = useRef(tick);
  tickRef.current = tick;
  useLiveEffect(
    (isLive) => {
      tickRef.current(isLive);
      const timer = window.setInterval(() => tickRef.current(isLive), intervalMs);
      return () => window.clearInterval(timer);
    },
    [intervalMs],
  );
}
