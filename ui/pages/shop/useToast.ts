import { useCallback, useEffect, useRef, useState } from "react";
import type { PurchaseOutcome } from "./shopTypes";

export const TOAST_MS = 4000;

/**
 * The purchase outcome toast. Every outcome starts its own timer, which clears whichever toast is
 * showing when it ends (a second outcome shortly after the first is cleared early by the first
 * timer). Timers only stop when the toast's host goes away.
 */
export function useToast(): [PurchaseOutcome | null, (outcome: PurchaseOutcome) => void] {
  const [toast, setToast] = useState<PurchaseOutcome | null>(null);
  const timers = useRef<number[]>([]);
  useEffect(
    () => () => {
      for (const t of timers.current) window.clearTimeout(t);
    },
    [],
  );
  const show = useCallback((outcome: PurchaseOutcome) => {
    setToast(outcome);
    timers.current.push(window.setTimeout(() => setToast(null), TOAST_MS));
  }, []);
  return [toast, show];
}
