import { useEffect, useRef, useState } from "react";

/**
 * Runs `load` once when the caller appears; `apply` (or `fail`, for a rejection or an error in
 * `apply`) sees only replies that arrive while it is shown. Without `fail` a failure is dropped.
 */
export function useLoadOnce<T>(load: () => Promise<T>, apply: (value: T) => void, fail?: (error: unknown) => void): void {
  const ref = useRef({ load, apply, fail });
  ref.current = { load, apply, fail };
  useEffect(() => {
    let live = true;
    ref.current
      .load()
      .then((value) => {
        if (live) ref.current.apply(value);
      })
      .catch((error) => {
        if (live) ref.current.fail?.(error);
      });
    return () => {
      live = false;
    };
  }, []);
}

/**
 * Loads a page's data once when the page appears. `apply` takes the reply; a failure becomes the
 * error text. Replies that arrive after the page went are dropped.
 */
export function usePageLoad<T>(load: () => Promise<T>, apply: (value: T) => void): { loading: boolean; error: string | null } {
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  useLoadOnce(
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
