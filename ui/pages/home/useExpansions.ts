import { useState } from "react";
import { cmsApi } from "../../api/cms";
import type { ExpansionInfo } from "../../api/cmsTypes";
import { useLauncherSettings } from "../../stores/launcherSettings";
import { useLoad } from "../common/usePageLoad";

/** An expansion that can be chosen: one the site names by an id. */
export type RealmEntry = ExpansionInfo & { id: string };

/** Follows the chosen expansion's realm address into the realm-list setting. */
export function selectExpansion(entry: RealmEntry) {
  const settings = useLauncherSettings.getState();
  settings.setSelectedExpansion(entry.id);
  if (entry.realmlist && entry.realmlist !== useLauncherSettings.getState().realmlistServer) {
    settings.setRealmlistServer(entry.realmlist);
  }
}

/** The enabled expansions of the web site; a failed request reads as none. */
export function useExpansions(): { expansions: RealmEntry[]; loading: boolean } {
  const [expansions, setExpansions] = useState<RealmEntry[]>([]);
  const [loading, setLoading] = useState(true);

  useLoad(
    cmsApi.expansions,
    (reply) => {
      const list = reply.expansions.filter((e): e is RealmEntry => e.enabled === true && e.id !== undefined);
      setExpansions(list);
      if (list.length > 0) {
        const selected = useLauncherSettings.getState().selectedExpansion;
        const current = list.find((e) => e.id === selected) ?? list[0];
        if (current.id !== selected) useLauncherSettings.getState().setSelectedExpansion(current.id);
        if (current.realmlist && current.realmlist !== useLauncherSettings.getState().realmlistServer) {
          useLauncherSettings.getState().setRealmlistServer(current.realmlist);
        }
      }
      setLoading(false);
    },
    () => {
      setExpansions([]);
      setLoading(false);
    },
  );

  return { expansions, loading };
}
