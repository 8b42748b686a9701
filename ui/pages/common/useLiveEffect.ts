import { useCallback, useEffect, useRef, type DependencyList } from "react";

/**
 * An effect that starts asynchronous work: `effect` gets `isLive`, which turns false once `deps`
 * change or the caller goes, so a reply that arrives afterwards can be dropped. `effect` may
 * return a cleanup of its own (a timer, a subscription).
 */
export function useLiveEffect(effect: (isLive: () => boolean) => void | (() => void), deps: DependencyList): void {
  const effectRef = useRef(effect);
  effectRef.current = effect;
  useEffect(() => {
    let live = true;
    const cleanup = effectRef.current(() => live);
    return () => {
      live = false;
      cleanup?.();
    };
    // The caller names what the effect depends on; the effect itself is read fresh each time.
  }, deps);
}

/**
 * For work started by an event handler: a stable function that tells whether the caller is still
 * shown, so a reply that arrives after it went changes nothing.
 */
export function useIsShown(): () => boolean {
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  return useCallback(() => shown.current, []);
}
