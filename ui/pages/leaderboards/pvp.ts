// The PvP board's brackets and how a team's record reads.

import { GameIcons } from "../../game/pictures";

export interface PvpBracket {
  id: string;
  labelKey: string;
  icon: string;
  kind: "board" | "placeholder";
}

export const PVP_BRACKETS: readonly PvpBracket[] = [
  { id: "2v2", labelKey: "lb.pvp.arena2v2", icon: GameIcons.arena2v2, kind: "board" },
  { id: "3v3", labelKey: "lb.pvp.arena3v3", icon: GameIcons.arena3v3, kind: "board" },
  { id: "soloq-3v3", labelKey: "lb.pvp.solo3v3", icon: GameIcons.arena3v3, kind: "placeholder" },
  { id: "soloq-1v1", labelKey: "lb.pvp.solo1v1", icon: GameIcons.arena2v2, kind: "placeholder" },
];

/** Wins and losses: 30 wins of 45 games read "30 – 15". */
export function teamRecord(seasonWins: number | undefined, seasonGames: number | undefined): string {
  if (seasonWins === undefined || seasonGames === undefined) return "";
  return `${seasonWins} – ${seasonGames - seasonWins}`;
}

/** A win rate of 50 or more is shown in green; the site may write it as text ("55.00"). */
export function isWinningRate(winRate: number | string | undefined): boolean {
  return Number(winRate) >= 50;
}
