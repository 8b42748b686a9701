import { useEffect, useRef, useState } from "react";

/**
 * Loads a page's data once when the page appears. `apply` takes the reply; a failure becomes the
 * error text. Replies that arrive after the page went are dropped.
 */
export function usePageLoad<T>(load: () => Promise<T>, apply: (value: T) => void): { loading: boolean; error: string | null } {
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const ref = useRef({ load, apply });
  ref.current = { load, apply };
  useEffect(() => {
    let live = true;
    ref.current
      .load()
      .then((value) => {
        if (!live) return;
        ref.current.apply(value);
        setLoading(false);
      })
      .catch((e) => {
        if (!live) return;
        setError(String(e));
        setLoading(false);
      });
    return () => {
      live = false;
    };
  }, []);
  return { loading, error };
}
