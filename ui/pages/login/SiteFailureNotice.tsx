import { useRef, useState } from "react";
import type { SiteFailure } from "../../api/cms";
import { useTranslate, type Translate } from "../../i18n/useTranslate";
import { ActionButton } from "../common/ActionButton";
import { useFocusRegion } from "../common/focusRule";

function noticeText(t: Translate, failure: SiteFailure): string {
  if (failure.kind === "unreachable") return t("session.unreachable");
  if (failure.status !== null) return t("session.unexpectedStatus", { status: failure.status });
  return t("session.notApi");
}

/**
 * The start-up notice for a stored session the web site could not confirm: what happened, Try
 * again, and the way out (sign out, then the sign-in page). It stays while a check or the sign-out
 * it started runs: the control the player pressed is pending and keeps the focus, the other one is
 * switched off.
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
  const [pressed, setPressed] = useState<"retry" | "sign-out" | null>(null);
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
        <ActionButton
          className="btn-primary mt-5 w-full"
          onPress={() => {
            setPressed("retry");
            onRetry();
          }}
          pending={busy && pressed === "retry"}
          disabled={busy}
          data-testid="session-retry"
        >
          {t("session.retry")}
        </ActionButton>
        <ActionButton
          className="btn-ghost mt-2 w-full disabled:opacity-50"
          onPress={() => {
            setPressed("sign-out");
            onSignOut();
          }}
          pending={busy && pressed === "sign-out"}
          disabled={busy}
          data-testid="session-sign-out"
        >
          {t("session.signOut")}
        </ActionButton>
      </div>
    </div>
  );
}
