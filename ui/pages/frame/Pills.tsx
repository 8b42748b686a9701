import { useState } from "react";
import { cmsApi } from "../../api/cms";
import type { AccountPoints } from "../../api/cmsTypes";
import { appVersion } from "../../api/facilities";
import { useLoad } from "../common/usePageLoad";
import { usePolling } from "../common/usePolling";

const POINTS_REFRESH_MS = 60_000;

export function PointsPill() {
  const [points, setPoints] = useState<AccountPoints | null>(null);

  // A failed request leaves the pill as it was.
  usePolling((isLive) => {
    cmsApi.accountPoints().then(
      (reply) => {
        // A reply without both numbers says nothing about the points: the pill stays as it was.
        if (isLive() && reply.vote_points !== undefined && reply.donation_points !== undefined) setPoints(reply);
      },
      () => undefined,
    );
  }, POINTS_REFRESH_MS);

  if (!points) return null;
  return (
    <span
      className="inline-flex items-center gap-1.5 rounded-full border border-amber-800/50 bg-black/40 px-2.5 py-1 text-xs"
      data-testid="points-pill"
    >
      <span className="font-mono text-amber-300">{String(points.vote_points)}</span>
      <span className="text-neutral-500">VP</span>
      <span className="text-neutral-600">·</span>
      <span className="font-mono text-orange-400">{String(points.donation_points)}</span>
      <span className="text-neutral-500">DP</span>
    </span>
  );
}

export function VersionPill() {
  const [version, setVersion] = useState<string | null>(null);

  useLoad(appVersion, setVersion);

  if (!version) return null;
  return (
    <span
      className="rounded-full border border-neutral-700/70 bg-black/40 px-2 py-1 font-mono text-[11px] text-neutral-400"
      title={`Brisvale-WoW launcher v${version}`}
    >
      v{version}
    </span>
  );
}
