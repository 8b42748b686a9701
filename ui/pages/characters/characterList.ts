// Ordering of the account's characters: most recently played first, grouped by realm in the order
// of each realm's most recently played character.

/** A copy sorted by lastPlayed, the greater text first (time stamps thus newest first). */
export function sortByLastPlayed<T extends { lastPlayed?: string }>(list: readonly T[]): T[] {
  return [...list].sort((a, b) => String(b.lastPlayed ?? "").localeCompare(String(a.lastPlayed ?? "")));
}

export interface RealmGroup<T> {
  realm: string;
  characters: T[];
}

/**
 * Groups an already sorted list by realm, realms in the order of their first character; the
 * characters sent without a realm share one group without a heading.
 */
export function groupByRealm<T extends { realm?: string }>(sorted: readonly T[]): RealmGroup<T>[] {
  const groups = new Map<string, T[]>();
  for (const c of sorted) {
    const realm = c.realm ?? "";
    const list = groups.get(realm);
    if (list) list.push(c);
    else groups.set(realm, [c]);
  }
  return [...groups].map(([realm, characters]) => ({ realm, characters }));
}

/** The plural ending of the summary line: none for exactly one character. */
export function summaryPlural(count: number): string {
  return count === 1 ? "" : "s";
}
