// Badge colours of changelog categories; an unknown category looks like "system".

const BADGES: Record<string, string> = {
  feature: "border-emerald-500/40 bg-emerald-500/10 text-emerald-300",
  bugfix: "border-amber-500/40 bg-amber-500/10 text-amber-300",
  balance: "border-amber-500/40 bg-amber-500/10 text-amber-300",
  content: "border-orange-500/40 bg-orange-500/10 text-orange-300",
  system: "border-neutral-500/40 bg-neutral-500/10 text-neutral-300",
};

export function categoryBadgeClass(category: unknown): string {
  return (
    (typeof category === "string" && Object.prototype.hasOwnProperty.call(BADGES, category)
      ? BADGES[category]
      : undefined) ?? BADGES.system
  );
}
