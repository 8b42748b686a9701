// Which affix of this week's rotation fills each pool's card on the affixes tab.

import type { AffixRotation } from "../../api/cmsTypes";
import { findAffix, localizeAffix, type Affix, type AffixPool } from "../../game/affixes";

export const POOL_ORDER: readonly AffixPool[] = ["low", "mid", "high"];

/**
 * The active affix of each pool: the first rotation entry of that pool that the catalogue knows,
 * localised. Entries the catalogue does not know are dropped; a pool without one has none.
 */
export function activeAffixByPool(rotation: AffixRotation, locale: string): Record<AffixPool, Affix | null> {
  const active: Record<AffixPool, Affix | null> = { low: null, mid: null, high: null };
  for (const entry of rotation.rotation) {
    const affix = findAffix({ id: entry.id, name: entry.name });
    if (affix && !active[affix.pool]) active[affix.pool] = localizeAffix(affix, locale);
  }
  return active;
}
