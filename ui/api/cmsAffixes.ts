// The `affixes` request: this week's three Mythic+ affixes from the web API, looked up in the
// affix catalogue; any failure or malformed reply gives the catalogue's own rotation instead.

import { fallbackAffixRotation, findAffix, isoWeekNumber } from "../game/affixes";
import type { AffixRotation, AffixRotationEntry, MythicAffixesReply } from "./cmsTypes";

export async function loadAffixRotation(fetchReply: () => Promise<unknown>): Promise<AffixRotation> {
  let reply: MythicAffixesReply | null;
  try {
    reply = (await fetchReply()) as MythicAffixesReply | null;
  } catch {
    return fallbackAffixRotation();
  }
  const ids = reply?.active_ids;
  if (!Array.isArray(ids) || ids.length !== 3) return fallbackAffixRotation();
  const names = Array.isArray(reply?.active_names) ? reply.active_names : null;
  const rotation: AffixRotationEntry[] = ids.map((id, i) => {
    const name = names && names[i] !== undefined ? names[i] : null;
    const found = findAffix({ id, name });
    if (found) return { id: found.id, name: found.name, icon: found.iconName, description: found.short };
    return { id, name: name ?? `#${id}`, icon: "", description: "" };
  });
  let week = "";
  if (typeof reply?.start_time === "string") {
    week = `W${isoWeekNumber(new Date(reply.start_time.replace(" ", "T") + "Z"))}`;
  }
  return { week, rotation };
}
