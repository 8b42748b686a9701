import { lazy, Suspense } from "react";
import { useLocaleStore } from "../../stores/locale";
import { AppRoutes } from "./AppRoutes";
import { LanguagePicker } from "./LanguagePicker";

const UpdateToast = lazy(() => import("../update/UpdateToast"));

export function AppRoot() {
  const hasChosen = useLocaleStore((s) => s.hasChosen);
  return (
    <>
      <div className="forge-glow" aria-hidden="true" />
      <AppRoutes />
      {!hasChosen && <LanguagePicker />}
      <Suspense fallback={null}>
        <UpdateToast />
      </Suspense>
    </>
  );
}
