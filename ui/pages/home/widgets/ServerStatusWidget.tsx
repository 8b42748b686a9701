import { useState } from "react";
import { cmsApi } from "../../../api/cms";
import type { ServerStatus } from "../../../api/cmsTypes";
import { useTranslate } from "../../../i18n/useTranslate";
import { useAuthStore } from "../../../stores/auth";
import { FactionBalanceBar } from "./FactionBalanceBar";
import { formatUptime } from "./format";
import { usePolling } from "../../common/usePolling";
import { WidgetCard } from "./WidgetCard";

export const SERVER_STATUS_INTERVAL_MS = 30_000;

export function ServerStatusWidget() {
  const t = useTranslate();
  const isAdmin = useAuthStore((s) => s.isAdmin);
  const [status, setStatus] = useState<ServerStatus | null>(null);

  // A failed refresh keeps what is shown; the last reply to arrive wins.
  usePolling((isLive) => {
    cmsApi
      .serverStatus()
      .then((reply) => {
        if (isLive() && reply && typeof reply === "object") setStatus(reply);
      })
      .catch(() => undefined);
  }, SERVER_STATUS_INTERVAL_MS);

  const uptime =
    status && status.uptimeHours !== null && status.uptimeHours !== undefined ? formatUptime(status.uptimeHours) : "";
  const balance = status?.factionBalance;

  return (
    <WidgetCard title={t("widget.serverStatus")} testId="widget-server-status">
      {!status ? (
        <p className="text-sm text-neutral-500">{t("common.loading")}</p>
      ) : (
        <>
          <div className="flex items-center gap-2 text-sm">
            <span
              data-testid="status-dot"
              className={`inline-block h-2.5 w-2.5 shrink-0 rounded-full ${status.online ? "bg-emerald-400 shadow-[0_0_8px] shadow-emerald-400/60" : "bg-red-500"}`}
            />
            <span className={`font-semibold ${status.online ? "text-emerald-300" : "text-red-300"}`}>
              {status.online ? t("common.online") : t("common.offline")}
            </span>
            <span className="truncate text-neutral-300">· {status.realm}</span>
          </div>
          <div className="mt-3 grid grid-cols-2 gap-2 text-xs text-neutral-500">
            {isAdmin && (
              <div data-testid="status-population">
                {t("widget.population")}{" "}
                <span className="font-mono text-neutral-300">{String(status.population ?? "")}</span>
              </div>
            )}
            {uptime !== "" && (
              <div data-testid="status-uptime">
                {t("widget.uptime")} <span className="text-neutral-300">{uptime}</span>
              </div>
            )}
          </div>
          {balance && balance.totalCharacters > 0 && <FactionBalanceBar balance={balance} />}
        </>
      )}
    </WidgetCard>
  );
}
