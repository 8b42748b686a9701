// Boss-kill counts of a raid tier.

import type { RaidBoss } from "../../api/cmsTypes";

/** Killed and total bosses, and the share killed in whole percent (0 without bosses). */
export function raidProgress(bosses: readonly RaidBoss[] | null | undefined): {
  killed: number;
  total: number;
  percent: number;
} {
  const list = Array.isArray(bosses) ? bosses : [];
  const total = list.length;
  const killed = list.filter((b) => b.killed === true).length;
  return { killed, total, percent: total === 0 ? 0 : Math.round((killed * 100) / total) };
}
