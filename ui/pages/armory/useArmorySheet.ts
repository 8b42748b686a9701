import { useState } from "react";
import { cmsApi } from "../../api/cms";
import { useLiveEffect } from "../common/useLiveEffect";
import { readArmoryProfile, type ArmoryProfile } from "./profile";

export interface ArmorySheet {
  profile: ArmoryProfile | null;
  error: string | null;
  icons: ReadonlyMap<number, string>;
}

const NO_ICONS: ReadonlyMap<number, string> = new Map();

/** Asks every distinct item's icon at once; settles with the items that have one. */
export async function loadItemIcons(itemIds: readonly number[]): Promise<Map<number, string>> {
  const distinct = [...new Set(itemIds)];
  const settled = await Promise.allSettled(distinct.map((id) => cmsApi.itemById(id)));
  const icons = new Map<number, string>();
  settled.forEach((outcome, i) => {
    if (outcome.status !== "fulfilled") return;
    const url = outcome.value.iconUrl;
    if (url) icons.set(distinct[i], url);
  });
  return icons;
}

/**
 * One character's sheet: the armory reply for the name, then the item icons, which arrive all
 * together once every icon request has settled. Replies for a name no longer shown are dropped.
 */
export function useArmorySheet(name: string): ArmorySheet {
  const [sheet, setSheet] = useState<ArmorySheet>({ profile: null, error: null, icons: NO_ICONS });

  useLiveEffect(
    (isLive) => {
      setSheet({ profile: null, error: null, icons: NO_ICONS });
      cmsApi
        .armory(name)
        .then(async (reply) => {
          if (!isLive()) return;
          const profile = readArmoryProfile(reply, name);
          setSheet({ profile, error: null, icons: NO_ICONS });
          const entries = profile.equipment.map((e) => e.itemEntry);
          if (entries.length === 0) return;
          const icons = await loadItemIcons(entries);
          if (isLive()) setSheet((s) => (s.profile === profile ? { ...s, icons } : s));
        })
        .catch((e) => {
          if (isLive()) setSheet({ profile: null, error: String(e), icons: NO_ICONS });
        });
    },
    [name],
  );

  return sheet;
}
