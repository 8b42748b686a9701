import { useCallback, useRef } from "react";
import { useIsShown } from "./useLiveEffect";

/**
 * Orders the replies of one kind of request: `begin()` marks a new request and returns a function
 * that tells whether it is still the newest one begun (and the caller still shown). A slower
 * earlier request thus never overwrites what a later one brought.
 */
export function useNewestRequest(): () => () => boolean {
  const isShown = useIsShown();
  const newest = useRef(0);
  return useCallback(() => {
    const mine = ++newest.current;
    return () => isShown() && newest.current === mine;
  }, [isShown]);
}
