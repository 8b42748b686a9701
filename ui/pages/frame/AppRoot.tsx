import { lazy, Suspense } from "react";
import { useLocaleStore } from "../../stores/locale";
import { PurchaseToast } from "../shop/PurchaseToast";
import { AppRoutes } from "./AppRoutes";
import { ForgeGlow } from "./ForgeGlow";
import { LanguagePicker } from "./LanguagePicker";

const UpdateToast = lazy(() => import("../update/UpdateToast"));

export function AppRoot() {
  const hasChosen = useLocaleStore((s) => s.hasChosen);
  return (
    <>
      <ForgeGlow />
      <AppRoutes />
      {/* Above every page, so that a purchase's outcome reaches the player wherever they went. */}
      <PurchaseToast />
      {!hasChosen && <LanguagePicker />}
      <Suspense fallback={null}>
        <UpdateToast />
      </Suspense>
    </>
  );
}
