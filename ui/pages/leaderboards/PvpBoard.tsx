import { useState } from "react";
import { cmsApi } from "../../api/cms";
import type { ArenaTeam } from "../../api/cmsTypes";
import { classTextColor } from "../../game/gameTables";
import { classBadgeUrl, classIconUrl, gameIconUrl } from "../../game/pictures";
import { useTranslate } from "../../i18n/useTranslate";
import { useLiveEffect } from "../common/useLiveEffect";
import { PictureOr } from "../common/PictureOr";
import { ScrollBox } from "../common/ScrollBox";
import { WindowedList } from "../common/Windowed";
import { isWinningRate, PVP_BRACKETS, teamRecord } from "./pvp";

/** Arena teams by bracket; a reply for a bracket no longer chosen is dropped whole. */
export default function PvpBoard() {
  const t = useTranslate();
  const [bracketId, setBracketId] = useState(PVP_BRACKETS[0].id);
  const [teams, setTeams] = useState<ArenaTeam[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const bracket = PVP_BRACKETS.find((b) => b.id === bracketId) ?? PVP_BRACKETS[0];

  // A reply for a bracket no longer chosen (or after the board went) changes nothing.
  useLiveEffect(
    (isLive) => {
      setError(null);
      if (bracket.kind === "placeholder") {
        setTeams([]);
        return;
      }
      setLoading(true);
      cmsApi
        .arena(bracket.id)
        .then((reply) => {
          if (!isLive()) return;
          setTeams(reply.teams);
          setLoading(false);
        })
        .catch((e) => {
          if (!isLive()) return;
          setError(String(e));
          setLoading(false);
        });
    },
    [bracket],
  );

  return (
    <div className="space-y-5" data-testid="pvp-board">
      <div className="flex flex-wrap gap-2">
        {PVP_BRACKETS.map((b) => (
          <button
            key={b.id}
            type="button"
            data-testid={`bracket-${b.id}`}
            aria-pressed={b.id === bracketId}
            onClick={() => setBracketId(b.id)}
            className={`inline-flex items-center gap-2 rounded-lg px-3 py-1.5 text-sm font-semibold transition ${
              b.id === bracketId
                ? "bg-amber-500/20 text-amber-200 ring-1 ring-amber-400/60"
                : "text-neutral-400 ring-1 ring-neutral-800 hover:text-neutral-200"
            }`}
          >
            <PictureOr src={gameIconUrl(b.icon)} fallback={null} alt="" className="h-5 w-5 rounded-sm" />
            {t(b.labelKey)}
            {b.kind === "placeholder" && (
              <span className="rounded-full bg-neutral-800 px-1.5 py-px text-[10px] uppercase tracking-wider text-neutral-400">
                {t("lb.pvp.soon")}
              </span>
            )}
          </button>
        ))}
      </div>

      {bracket.kind === "placeholder" ? (
        <div
          className="rounded-xl border border-dashed border-neutral-700 p-8 text-center"
          data-testid="pvp-placeholder"
        >
          <h3 className="font-display text-lg font-semibold text-neutral-200">{t(bracket.labelKey)}</h3>
          <p className="mx-auto mt-2 max-w-lg text-sm text-neutral-500">{t("lb.pvp.placeholderBody")}</p>
        </div>
      ) : (
        <>
          {error && (
            <div
              role="alert"
              data-testid="pvp-error"
              className="rounded-lg border border-red-800/70 bg-red-950/50 p-3 text-sm text-red-300"
            >
              {error}
            </div>
          )}
          {loading && <p className="text-sm text-neutral-500">{t("common.loading")}</p>}
          {!loading && teams.length === 0 && !error && (
            <div className="rounded-xl border border-dashed border-neutral-700 p-8 text-center text-sm text-neutral-500">
              {t("lb.pvp.empty")}
            </div>
          )}
          {teams.length > 0 && !error && (
            <ScrollBox className="overflow-x-auto rounded-xl border border-neutral-800 bg-neutral-950/60">
              <table className="w-full text-sm" data-testid="teams-table">
                <thead className="text-left text-[11px] uppercase tracking-wider text-neutral-500">
                  <tr>
                    <th className="px-3 py-2">#</th>
                    <th className="px-3 py-2">{t("lb.col.team")}</th>
                    <th className="px-3 py-2">{t("lb.col.rating")}</th>
                    <th className="px-3 py-2">{t("lb.col.record")}</th>
                    <th className="px-3 py-2">{t("lb.col.winrate")}</th>
                    <th className="px-3 py-2">{t("lb.col.members")}</th>
                  </tr>
                </thead>
                <WindowedList
                  as="tbody"
                  items={teams}
                  estimate={41}
                  columns={6}
                  className="divide-y divide-neutral-800/70"
                  render={(team, i, row) => (
                    <tr {...row} data-testid="team-row">
                      <td className="px-3 py-2 text-neutral-500">{i + 1}</td>
                      <td className="px-3 py-2 font-semibold text-neutral-100">{team.name}</td>
                      <td className="px-3 py-2 font-mono text-amber-300">{team.rating}</td>
                      <td className="px-3 py-2 font-mono text-neutral-300" data-testid="team-record">
                        {teamRecord(team.seasonWins, team.seasonGames)}
                      </td>
                      <td
                        className={`px-3 py-2 font-mono ${isWinningRate(team.winRate) ? "text-emerald-400" : "text-neutral-400"}`}
                        data-testid="team-winrate"
                      >
                        {team.winRate ? `${team.winRate}%` : ""}
                      </td>
                      <td className="px-3 py-2">
                        <div className="flex flex-wrap gap-x-3 gap-y-1">
                          {(team.members ?? []).map((m, j) => {
                            const icon = classIconUrl(m.className) ?? classBadgeUrl(m.className);
                            return (
                              <span key={`${m.guid}-${j}`} className="inline-flex items-center gap-1">
                                {icon && <img src={icon} alt="" className="h-4 w-4 rounded-sm" />}
                                <span style={{ color: classTextColor(m.className) }}>{m.name}</span>
                              </span>
                            );
                          })}
                        </div>
                      </td>
                    </tr>
                  )}
                />
              </table>
            </ScrollBox>
          )}
        </>
      )}
    </div>
  );
}
