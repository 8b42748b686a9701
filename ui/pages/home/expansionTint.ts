// The top card's tint by expansion id.

const TINTS: Record<string, string> = {
  cataclysm: "from-orange-700/30 via-red-800/10",
  cata: "from-orange-700/30 via-red-800/10",
  wotlk: "from-sky-700/30 via-stone-700/10",
  "wrath-of-the-lich-king": "from-sky-700/30 via-stone-700/10",
  tbc: "from-fuchsia-800/30 via-amber-700/10",
  classic: "from-amber-700/30 via-stone-700/10",
  "mists-of-pandaria": "from-emerald-700/30 via-teal-700/10",
  mop: "from-emerald-700/30 via-teal-700/10",
};

const DEFAULT_TINT = "from-amber-700/30 via-stone-700/10";

export function expansionTint(selectedExpansion: string, activeId: string | undefined): string {
  return TINTS[selectedExpansion] ?? (activeId ? TINTS[activeId] : undefined) ?? DEFAULT_TINT;
}
