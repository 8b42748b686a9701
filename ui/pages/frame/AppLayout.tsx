import { useLayoutEffect, useRef, type ReactNode } from "react";
import { NavLink, useLocation, useNavigate } from "react-router-dom";
import { useTranslate } from "../../i18n/useTranslate";
import { useAuthStore } from "../../stores/auth";
import { useFocusRegion } from "../common/focusRule";
import { ActionButton } from "../common/ActionButton";
import { useScrollArea } from "../common/useScrollArea";
import { sendSignOut } from "../login/sendSignOut";
import { PointsPill, VersionPill } from "./Pills";

const NAV: ReadonlyArray<{ path: string; key: string }> = [
  { path: "/home", key: "nav.home" },
  { path: "/characters", key: "nav.characters" },
  { path: "/leaderboards", key: "nav.leaderboards" },
  { path: "/pulse", key: "nav.pulse" },
  { path: "/transmog", key: "nav.transmog" },
  { path: "/shop", key: "nav.shop" },
  { path: "/install", key: "nav.repair" },
  { path: "/settings", key: "nav.settings" },
];

const linkClass = ({ isActive }: { isActive: boolean }) =>
  `rounded-lg px-2.5 py-1.5 text-sm font-medium transition ${
    isActive
      ? "bg-amber-500/15 text-amber-300 ring-1 ring-amber-500/50"
      : "text-neutral-400 hover:bg-white/5 hover:text-neutral-100"
  }`;

/**
 * Sign-out as the header and the settings page offer it: the page signs out whatever the native
 * side answers, and a native sign-out that failed is told on the sign-in page.
 */
export function useSignOut(): () => Promise<void> {
  const navigate = useNavigate();
  return async () => {
    const failure = await sendSignOut();
    useAuthStore.getState().clear();
    useAuthStore.getState().setSignOutFailure(failure);
    navigate("/login", { replace: true });
  };
}

function SignOutIcon() {
  return (
    <svg
      width="14"
      height="14"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="2"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <path d="M14 4h-8a1 1 0 0 0-1 1v14a1 1 0 0 0 1 1h8" />
      <path d="M10 12h11" />
      <path d="M17 8l4 4-4 4" />
    </svg>
  );
}

export function AppLayout({ children }: { children: ReactNode }) {
  const t = useTranslate();
  const displayName = useAuthStore((s) => s.displayName);
  const isAdmin = useAuthStore((s) => s.isAdmin);
  const signOut = useSignOut();
  // Every page is a focus region: a control the player pressed that its work removes hands the
  // focus to what the page declares (a place no key presses), and a page change the player caused
  // puts it on the page's heading (or the navigation's current entry while there is none), never
  // on the window's body. A page that knows better (home, sign-in) declares its own control.
  const main = useRef<HTMLElement>(null);
  useFocusRegion(main, { page: true });
  // Another page shows from its top: the offset belonged to the page before. Set as the new page
  // is committed, before it is painted and before the focus lands on it. A board or tab of the
  // same page keeps the offset (only kept within the content).
  const page = useLocation().pathname.split("/")[1];
  useLayoutEffect(() => {
    const box = main.current;
    if (!box) return;
    box.scrollTop = 0;
    box.scrollLeft = 0;
  }, [page]);
  useScrollArea(main, t("common.scrollArea"));

  return (
    <div className="flex h-full flex-col">
      <header className="flex shrink-0 flex-wrap items-center gap-x-3 gap-y-2 border-b border-amber-600/30 bg-[#1c1a17]/85 px-4 py-2.5 backdrop-blur-md">
        {/* Decoded before it is first drawn, so its glow is drawn whole (see the sign-in page). */}
        <img
          src="/logo.png"
          alt="Brisvale"
          width={48}
          height={48}
          decoding="sync"
          className="h-12 w-12 drop-shadow-[0_0_14px_rgba(232,176,32,0.5)]"
        />
        <nav className="flex flex-wrap items-center gap-0.5" aria-label="Main">
          {NAV.map((item) => (
            <NavLink key={item.path} to={item.path} className={linkClass}>
              {t(item.key)}
            </NavLink>
          ))}
        </nav>
        <div className="ml-auto flex flex-wrap items-center gap-1.5">
          {isAdmin && (
            <NavLink to="/admin" className={linkClass}>
              {t("nav.admin")}
            </NavLink>
          )}
          <NavLink to="/changelog" className={linkClass}>
            {t("nav.changelog")}
          </NavLink>
          {displayName && (
            <>
              <PointsPill />
              <VersionPill />
              <span
                className="rounded-full border border-amber-600/50 bg-black/40 px-3 py-1 font-mono text-xs text-amber-200"
                data-testid="account-name"
              >
                {displayName}
              </span>
              <ActionButton
                onPress={signOut}
                title={t("nav.signOut")}
                aria-label={t("nav.signOut")}
                className="flex h-8 w-8 items-center justify-center rounded-full border border-neutral-700 text-neutral-400 transition hover:border-amber-500/70 hover:text-amber-300 disabled:cursor-wait disabled:opacity-50"
                data-testid="sign-out"
              >
                <SignOutIcon />
              </ActionButton>
            </>
          )}
        </div>
      </header>
      <main ref={main} className="min-h-0 flex-1 overflow-auto p-6">
        {children}
      </main>
    </div>
  );
}
