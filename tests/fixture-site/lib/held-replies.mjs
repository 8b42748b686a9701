// Replies held back after their request has acted: the endpoint runs at once (a rotation takes
// effect, a session ends), but what it writes reaches the client only once the hold is released.
// Tests use it to order one reply against another request without timing.

const WRITES = ["writeHead", "setHeader", "appendHeader", "removeHeader", "flushHeaders", "write", "end"];

/** Records what is written to `res` from now on; the function returned writes it out for real. */
export function holdReply(res) {
  const own = {};
  const recorded = [];
  for (const name of WRITES) {
    own[name] = res[name];
    res[name] = (...args) => {
      recorded.push([name, args]);
      return res;
    };
  }
  return () => {
    for (const name of WRITES) res[name] = own[name];
    for (const [name, args] of recorded) own[name].apply(res, args);
  };
}

/** The hold of one path: the next `left` requests to it have their replies held until released. */
export function createHolds() {
  const holds = new Map(); // path -> { left, release: [] }
  return {
    /** Holds the replies of the next `count` requests to `path`; 0 releases those held, in order. */
    set(path, count) {
      const hold = holds.get(path) ?? { left: 0, release: [] };
      if (count > 0) {
        hold.left = count;
        holds.set(path, hold);
        return;
      }
      holds.delete(path);
      for (const release of hold.release) release();
    },
    /** Holds this reply when its path is held. */
    take(path, res) {
      const hold = holds.get(path);
      if (!hold || hold.left === 0) return;
      hold.left--;
      hold.release.push(holdReply(res));
    },
  };
}
