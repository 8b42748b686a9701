import { useRef, useState, type DependencyList } from "react";
import { useLiveEffect } from "./useLiveEffect";

/**
 * Runs `load` when the caller appears and again whenever `deps` change; `apply` (or `fail`, for a
 * rejection or an error in `apply`) sees only the reply of the newest run, and only while the
 * caller is shown. `load` may return nothing when there is nothing to ask. Without `fail` a
 * failure is dropped.
 */
export function useLoad<T>(
  load: () => Promise<T> | undefined,
  apply: (value: T) => void,
  fail?: (error: unknown) => void,
  deps: DependencyList = [],
): void {
  const ref = useRef({ apply, fail });
  ref.current = { apply, fail };
  useLiveEffect((isLive) => {
    load()
      ?.then((value) => {
        if (isLive()) ref.current.apply(value);
      })
      .catch((error) => {
        if (isLive()) ref.current.fail?.(error);
      });
  }, deps);
}

/**
 * Loads a page's data once when the page appears. `apply` takes the reply; a failure becomes the
 * error text. Replies that arrive after the page went are dropped.
 */
export function usePageLoad<T>(
  load: () => Promise<T>,
  apply: (value: T) => void,
): { loading: boolean; error: string | null } {
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  useLoad(
    load,
    (value) => {
      apply(value);
      setLoading(false);
    },
    (e) => {
      setError(String(e));
      setLoading(false);
    },
  );
  return { loading, error };
}
