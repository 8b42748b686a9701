import { useCallback, useEffect, useState } from "react";
import { cmsApi } from "../../api/cms";
import type { AccountPoints, VoteSite as VoteSiteEntry } from "../../api/cmsTypes";
import { openExternal } from "../../api/facilities";
import { useTranslate } from "../../i18n/useTranslate";
import { useIsShown } from "../common/useLiveEffect";
import { ActionButton } from "../common/ActionButton";
import { PictureOr } from "../common/PictureOr";
import { StatCard } from "./StatCard";
import { VOTE_SITES_TABLE, voteMessage } from "./voteTexts";
import { entriesWith, type With } from "../common/entriesWith";

/** A site the page can record a vote for: one the site sent with its id. */
type VoteSite = With<VoteSiteEntry, "id">;

export default function VotePage() {
  const t = useTranslate();
  const [sites, setSites] = useState<VoteSite[]>([]);
  const [points, setPoints] = useState<AccountPoints | null>(null);
  const [voting, setVoting] = useState<VoteSite["id"] | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const isShown = useIsShown();

  const load = useCallback(async () => {
    try {
      const [siteReply, pointsReply] = await Promise.all([cmsApi.voteSites(), cmsApi.accountPoints()]);
      if (!isShown()) return;
      setSites(entriesWith(siteReply.sites, "id"));
      setPoints(pointsReply);
    } catch (e) {
      if (isShown()) setError(String(e));
    }
  }, [isShown]);

  useEffect(() => {
    void load();
  }, [load]);

  const vote = async (site: VoteSite) => {
    setError(null);
    setSuccess(null);
    setVoting(site.id);
    try {
      if (site.url !== undefined) await openExternal(site.url);
    } catch {
      // The vote is recorded even when the browser could not be opened.
    }
    try {
      const reply = await cmsApi.vote(site.id);
      if (!isShown()) return;
      const message = voteMessage(reply, t);
      if (message.kind === "success") {
        setSuccess(message.text);
        void load();
      } else setError(message.text);
    } catch (e) {
      if (isShown()) setError(String(e));
    } finally {
      if (isShown()) setVoting(null);
    }
  };

  return (
    <div className="mx-auto max-w-4xl space-y-5">
      <div>
        <h1 className="font-display text-3xl font-semibold text-amber-100">{t("vote.title")}</h1>
        <p className="text-sm text-neutral-400">{t("vote.subtitle")}</p>
      </div>
      {points ? (
        <div className="grid grid-cols-2 gap-3 sm:grid-cols-3">
          <StatCard label={t("vote.votePoints")} value={points.vote_points} accent="violet" testId="stat-vp" />
          <StatCard label={t("vote.donationPoints")} value={points.donation_points} accent="amber" testId="stat-dp" />
          <StatCard label={t("vote.totalVotes")} value={points.total_votes ?? 0} testId="stat-votes" />
        </div>
      ) : null}
      {success !== null ? (
        <div
          className="rounded-lg border border-green-600/60 bg-green-900/20 p-3 text-sm text-green-300"
          data-testid="vote-success"
        >
          {success}
        </div>
      ) : null}
      {error !== null ? (
        <div
          className="rounded-lg border border-red-700/60 bg-red-900/20 p-3 text-sm text-red-300"
          data-testid="vote-error"
        >
          {error}
        </div>
      ) : null}
      {sites.length === 0 ? (
        <div
          className="rounded-xl border border-dashed border-neutral-700 p-8 text-center text-sm text-neutral-400"
          data-testid="vote-no-sites"
        >
          {t("vote.noSites", { table: VOTE_SITES_TABLE })}
        </div>
      ) : (
        <ul className="space-y-3">
          {sites.map((site) => (
            <li
              key={String(site.id)}
              className="flex items-center gap-4 rounded-xl border border-neutral-800/80 bg-stone-950/70 p-4"
              data-testid={`vote-site-${site.id}`}
              data-entry={String(site.id)}
            >
              <PictureOr
                src={site.imageUrl}
                fallback={
                  <div
                    className="flex h-12 w-12 items-center justify-center rounded-md border border-neutral-700 bg-neutral-900 font-bold text-amber-200"
                    data-testid="vote-site-initials"
                  >
                    {String(site.name ?? "")
                      .slice(0, 2)
                      .toUpperCase()}
                  </div>
                }
                alt=""
                className="h-12 w-12 rounded-md object-cover"
              />
              <div className="min-w-0 flex-1">
                <div className="font-bold text-neutral-100">{site.name}</div>
                {/* Without both numbers the line would show its placeholders: it is left out. */}
                {site.pointsReward !== undefined && site.cooldownHours !== undefined ? (
                  <div className="text-xs text-neutral-400">
                    {t("vote.cooldownHours", { points: site.pointsReward, hours: site.cooldownHours })}
                  </div>
                ) : null}
              </div>
              <ActionButton
                className="btn-primary"
                pending={voting === site.id}
                onPress={() => {
                  // One site is marked at a time: a vote on another site moves the mark.
                  void vote(site);
                }}
                data-testid="vote-button"
              >
                {voting === site.id ? t("vote.voting") : t("vote.action")}
              </ActionButton>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
