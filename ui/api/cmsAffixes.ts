// The `affixes` request: this week's three Mythic+ affixes from the web API, looked up in the
// affix catalogue; any failure or malformed reply gives the catalogue's own rotation instead.

import { fallbackAffixRotation, findAffix, isoWeekNumber } from "../game/affixes";
import type { AffixRotation, AffixRotationEntry, MythicAffixesReply } from "./cmsTypes";

/** "W" and the week of a "YYYY-MM-DD hh:mm:ss" UTC time; empty when there is none or it is no time. */
function weekLabel(startTime: string | undefined): string {
  if (startTime === undefined) return "";
  const start = new Date(startTime.replace(" ", "T") + "Z");
  return Number.isNaN(start.getTime()) ? "" : `W${isoWeekNumber(start)}`;
}

/** An id as the reply's reader left it: a number, or null for an affix sent by name only. */
const isReadId = (id: number | null | undefined): id is number | null => id !== undefined;

export async function loadAffixRotation(fetchReply: () => Promise<MythicAffixesReply>): Promise<AffixRotation> {
  let reply: MythicAffixesReply;
  try {
    reply = await fetchReply();
  } catch {
    return fallbackAffixRotation();
  }
  const ids = reply.active_ids;
  if (!ids || ids.length !== 3 || !ids.every(isReadId)) return fallbackAffixRotation();
  const names = reply.active_names ?? null;
  const rotation: AffixRotationEntry[] = ids.map((id, i) => {
    const name = names && names[i] !== undefined ? names[i] : null;
    const found = findAffix({ id, name });
    if (found) return { id: found.id, name: found.name, icon: found.iconName, description: found.short };
    // Without an id the entry is only what its name says: no "#null" for one sent with neither.
    return { id, name: name ?? (id === null ? null : `#${id}`), icon: "", description: "" };
  });
  return { week: weekLabel(reply.start_time), rotation };
}
