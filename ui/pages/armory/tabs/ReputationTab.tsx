import { useTranslate } from "../../../i18n/useTranslate";
import type { ReputationEntry } from "../profile";
import { SectionHeading } from "../SectionHeading";

export interface ReputationGroup {
  expansion: number;
  heading: string | null;
  entries: ReputationEntry[];
}

/**
 * Groups by expansion, newest first; entries without an expansion count as -1 and so come last.
 * A group's heading is its first entry's expansion label, or null for the generic heading.
 */
export function groupReputations(entries: readonly ReputationEntry[]): ReputationGroup[] {
  const groups = new Map<number, ReputationEntry[]>();
  for (const e of entries) {
    const x = typeof e.expansion === "number" ? e.expansion : -1;
    const list = groups.get(x);
    if (list) list.push(e);
    else groups.set(x, [e]);
  }
  return [...groups]
    .sort(([a], [b]) => b - a)
    .map(([expansion, list]) => {
      const label = list[0].expansionLabel;
      return { expansion, heading: typeof label === "string" && label !== "" ? label : null, entries: list };
    });
}

export function ReputationTab({ reputations }: { reputations: readonly ReputationEntry[] }) {
  const t = useTranslate();
  if (reputations.length === 0)
    return <p className="py-8 text-center text-sm text-neutral-500">{t("armory.noReputation")}</p>;
  return (
    <div className="space-y-6">
      {groupReputations(reputations).map((group) => (
        <section key={group.expansion} data-testid="reputation-group">
          <SectionHeading>{group.heading ?? t("armory.reputations")}</SectionHeading>
          <ul className="space-y-1">
            {group.entries.map((r, i) => (
              <li
                key={`${r.id}-${i}`}
                className="flex items-center justify-between rounded bg-black/30 px-3 py-2 text-sm"
                data-testid="reputation-row"
              >
                <span className="text-neutral-100">{r.name}</span>
                <span
                  className="rounded px-2 py-0.5 text-xs font-semibold"
                  style={{ color: r.standingColor, background: `${r.standingColor}15` }}
                  data-testid="reputation-standing"
                >
                  {r.standingName}
                </span>
              </li>
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}
