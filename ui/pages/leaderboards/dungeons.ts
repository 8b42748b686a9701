// Dungeon map pictures on the web site and time limits as the Mythic+ board writes them.

import { appConfig } from "../../config";

/** The map-picture slug of a dungeon name: "The Vortex Pinnacle" gives "vortex%20pinnacle". */
export function dungeonSlug(name: string): string {
  let slug = name.toLowerCase();
  if (slug.startsWith("the ")) slug = slug.slice(4);
  slug = slug.replace(/'/g, "").replace(/\s+/g, " ").trim();
  return encodeURIComponent(slug);
}

/** The web site's map picture of a dungeon; none for an absent or empty name. */
export function dungeonImageUrl(
  name: string | null | undefined,
  origin: string = appConfig.cmsBase,
): string | undefined {
  if (typeof name !== "string" || name === "") return undefined;
  return `${origin}/images/mythic/map/${dungeonSlug(name)}.jpg`;
}

/** Whole minutes and two-digit seconds: 2700 gives "45:00", 1805 gives "30:05"; none reads "0:00". */
export function formatTimeLimit(seconds: number | undefined): string {
  const total = Math.max(0, Math.floor(Number(seconds) || 0));
  const minutes = Math.floor(total / 60);
  return `${minutes}:${String(total % 60).padStart(2, "0")}`;
}
