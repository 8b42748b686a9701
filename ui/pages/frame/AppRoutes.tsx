import { lazy, Suspense, useLayoutEffect, type ReactNode } from "react";
import { Navigate, Route, Routes, useLocation } from "react-router-dom";
import { notePageChange } from "../common/focusRule";
import { SessionGate } from "../login/SessionGate";
import { AppLayout } from "./AppLayout";
import { RenderErrorBoundary } from "./RenderErrorBoundary";

// Every page is its own lazily loaded chunk.
const LoginPage = lazy(() => import("../login/LoginPage"));
const HomePage = lazy(() => import("../home/HomePage"));
const CharactersPage = lazy(() => import("../characters/CharactersPage"));
const ArmoryPage = lazy(() => import("../armory/ArmoryPage"));
const LeaderboardsPage = lazy(() => import("../leaderboards/LeaderboardsPage"));
const MythicPlusBoard = lazy(() => import("../leaderboards/MythicPlusBoard"));
const PvpBoard = lazy(() => import("../leaderboards/PvpBoard"));
const RaidsBoard = lazy(() => import("../leaderboards/RaidsBoard"));
const TransmogPage = lazy(() => import("../transmog/TransmogPage"));
const ShopPage = lazy(() => import("../shop/ShopPage"));
const AddonsPage = lazy(() => import("../addons/AddonsPage"));
const InstallPage = lazy(() => import("../install/InstallPage"));
const SettingsPage = lazy(() => import("../settings/SettingsPage"));
const VotePage = lazy(() => import("../vote/VotePage"));
const ChangelogPage = lazy(() => import("../changelog/ChangelogPage"));
const PulsePage = lazy(() => import("../pulse/PulsePage"));
const AdminPage = lazy(() => import("../admin/AdminPage"));

function Loading() {
  return <div className="p-6 text-sm text-neutral-500">…</div>;
}

function Page({ children }: { children: ReactNode }) {
  return <Suspense fallback={<Loading />}>{children}</Suspense>;
}

/**
 * A render error of the page on show replaces only that page: the header stays, and going to
 * another path draws afresh.
 */
function PageBoundary({ children }: { children: ReactNode }) {
  const { pathname } = useLocation();
  return (
    <RenderErrorBoundary resetKey={pathname} scope="page">
      {children}
    </RenderErrorBoundary>
  );
}

function SignedIn() {
  return (
    <SessionGate>
      <AppLayout>
        <PageBoundary>
          <Page>
            <Routes>
              <Route path="/" element={<Navigate to="/home" replace />} />
              <Route path="/home" element={<HomePage />} />
              <Route path="/characters" element={<CharactersPage />} />
              <Route path="/armory/:name" element={<ArmoryPage />} />
              <Route path="/leaderboards" element={<LeaderboardsPage />}>
                <Route path="mythicplus" element={<MythicPlusBoard />} />
                <Route path="pvp" element={<PvpBoard />} />
                <Route path="raids" element={<RaidsBoard />} />
              </Route>
              <Route path="/mythicplus" element={<Navigate to="/leaderboards/mythicplus" replace />} />
              <Route path="/transmog" element={<TransmogPage />} />
              <Route path="/shop" element={<ShopPage />} />
              <Route path="/addons" element={<AddonsPage />} />
              <Route path="/install" element={<InstallPage />} />
              <Route path="/settings" element={<SettingsPage />} />
              <Route path="/vote" element={<VotePage />} />
              <Route path="/changelog" element={<ChangelogPage />} />
              <Route path="/pulse" element={<PulsePage />} />
              <Route path="/admin" element={<AdminPage />} />
              <Route path="*" element={<Navigate to="/home" replace />} />
            </Routes>
          </Page>
        </PageBoundary>
      </AppLayout>
    </SessionGate>
  );
}

/**
 * Tells the focus rule when another page shows: the first segment of the path changed (a board's
 * tab or another character's sheet is the same page).
 */
function usePageChanges() {
  const page = useLocation().pathname.split("/")[1];
  useLayoutEffect(() => notePageChange(), [page]);
}

export function AppRoutes() {
  usePageChanges();
  return (
    <Routes>
      <Route
        path="/login"
        element={
          <Page>
            <LoginPage />
          </Page>
        }
      />
      <Route path="*" element={<SignedIn />} />
    </Routes>
  );
}
