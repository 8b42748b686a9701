import { useEffect, useRef } from "react";

/**
 * Runs `tick` when the caller appears and then every `intervalMs` until it goes. `tick` is given
 * a function that tells whether the caller is still shown, so replies that arrive after it went
 * can be dropped.
 */
export function usePolling(tick: (isLive: () => boolean) => void, intervalMs: number): void {
  const tickRef = useRef(tick);
  tickRef.current = tick;
  useEffect(() => {
    let live = true;
    const isLive = () => live;
    tickRef.current(isLive);
    const timer = window.setInterval(() => tickRef.current(isLive), intervalMs);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, [intervalMs]);
}
