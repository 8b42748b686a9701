import { Link, Outlet, useLocation } from "react-router-dom";
import { useTranslate } from "../../i18n/useTranslate";

const TABS = [
  { to: "/leaderboards/mythicplus", key: "leaderboards.tabMplus", testId: "lb-tab-mplus" },
  { to: "/leaderboards/pvp", key: "leaderboards.tabPvp", testId: "lb-tab-pvp" },
  { to: "/leaderboards/raids", key: "leaderboards.tabRaids", testId: "lb-tab-raids" },
] as const;

/** The leaderboards frame: title, three tab links, and the overview cards or the chosen board. */
export default function LeaderboardsPage() {
  const t = useTranslate();
  const { pathname } = useLocation();
  const overview = pathname.replace(/\/+$/, "") === "/leaderboards";

  return (
    <div className="mx-auto max-w-6xl space-y-6" data-testid="leaderboards-page">
      <header>
        <h1 className="font-display text-3xl font-semibold text-amber-100">{t("leaderboards.title")}</h1>
        <p className="mt-1 text-sm text-neutral-400">{t("leaderboards.subtitle")}</p>
      </header>
      <nav className="flex flex-wrap gap-2">
        {TABS.map((tab) => {
          const active = pathname === tab.to || pathname.startsWith(`${tab.to}/`);
          return (
            <Link
              key={tab.to}
              to={tab.to}
              data-testid={tab.testId}
              aria-current={active ? "page" : undefined}
              className={`rounded-full px-4 py-1.5 text-sm font-semibold transition ${
                active
                  ? "bg-amber-500/20 text-amber-200 ring-1 ring-amber-400/60"
                  : "text-neutral-400 ring-1 ring-neutral-800 hover:text-neutral-200"
              }`}
            >
              {t(tab.key)}
            </Link>
          );
        })}
      </nav>
      {overview ? (
        <div className="grid gap-4 md:grid-cols-3" data-testid="lb-cards">
          {TABS.map((tab) => (
            <Link
              key={tab.to}
              to={tab.to}
              className="group rounded-xl border border-neutral-800 bg-neutral-950/60 p-5 transition hover:border-amber-700/60 hover:bg-neutral-900/70"
            >
              <div className="text-[11px] font-semibold uppercase tracking-[0.2em] text-neutral-500">
                {t("leaderboards.cardLabel")}
              </div>
              <div className="mt-2 font-display text-xl font-semibold text-amber-100 group-hover:text-amber-200">{`${t(tab.key)} →`}</div>
            </Link>
          ))}
        </div>
      ) : (
        <Outlet />
      )}
    </div>
  );
}
