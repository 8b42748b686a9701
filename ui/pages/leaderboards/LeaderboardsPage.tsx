import { Outlet } from "react-router-dom";
import { useTranslate } from "../../i18n/useTranslate";

// Placeholder until this page is built: it draws its boards (child routes) through the outlet.
export default function LeaderboardsPage() {
  const t = useTranslate();
  return (
    <div>
      <h1 className="font-display text-3xl font-semibold text-amber-100">{t("leaderboards.title")}</h1>
      <Outlet />
    </div>
  );
}
