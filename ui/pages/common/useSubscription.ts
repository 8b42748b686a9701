import { useRef, type DependencyList } from "react";
import { useLiveEffect } from "./useLiveEffect";

/**
 * Subscribes to a native event while the caller is shown (and anew whenever `deps` change). A
 * subscription that completes after the caller went is undone at once, and events that still
 * arrive are ignored.
 */
export function useSubscription<T>(
  subscribe: (handler: (payload: T) => void) => Promise<() => void>,
  handler: (payload: T) => void,
  deps: DependencyList,
): void {
  const handlerRef = useRef(handler);
  handlerRef.current = handler;
  useLiveEffect((isLive) => {
    let unsubscribe: (() => void) | null = null;
    subscribe((payload) => {
      if (isLive()) handlerRef.current(payload);
    }).then(
      (off) => {
        if (isLive()) unsubscribe = off;
        else off();
      },
      (e) => console.warn("event subscription failed:", e),
    );
    return () => unsubscribe?.();
  }, deps);
}
