import { useRef } from "react";
import type { SiteFailure } from "../../api/cms";
import { useTranslate, type Translate } from "../../i18n/useTranslate";
import { useFocusRegion } from "../common/focusRule";

function noticeText(t: Translate, failure: SiteFailure): string {
  if (failure.kind === "unreachable") return t("session.unreachable");
  if (failure.status !== null) return t("session.unexpectedStatus", { status: failure.status });
  return t("session.notApi");
}

/**
 * The start-up notice for a stored session the web site could not confirm: what happened, Try
 * again, and the way out (sign out, then the sign-in page). It stays while a check or the sign-out
 * it started runs, its controls switched off, so that the control the player pressed takes the
 * focus back when it is on again (a notice of its own region: nothing else around it can).
 */
export function SiteFailureNotice({
  failure,
  busy,
  onRetry,
  onSignOut,
}: {
  failure: SiteFailure;
  busy: boolean;
  onRetry: () => void;
  onSignOut: () => void;
}) {
  const t = useTranslate();
  const notice = useRef<HTMLDivElement>(null);
  useFocusRegion(notice);
  return (
    <div
      ref={notice}
      className="flex min-h-full items-center justify-center p-6"
      data-session-check={busy ? "pending" : "unreachable"}
      data-site-failure={failure.kind}
      aria-busy={busy}
    >
      <div className="w-full max-w-sm rounded-2xl border border-amber-900/50 bg-stone-950/80 p-7 text-center">
        <p role="alert" className="text-sm text-neutral-200">
          {noticeText(t, failure)}
        </p>
        <button
          type="button"
          className="btn-primary mt-5 w-full"
          onClick={onRetry}
          disabled={busy}
          data-testid="session-retry"
        >
          {t("session.retry")}
        </button>
        <button
          type="button"
          className="btn-ghost mt-2 w-full disabled:opacity-50"
          onClick={onSignOut}
          disabled={busy}
          data-testid="session-sign-out"
        >
          {t("session.signOut")}
        </button>
      </div>
    </div>
  );
}
