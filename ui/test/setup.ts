// Every test starts with empty local storage and every store at its defaults.

import { cleanup, configure } from "@testing-library/react";
import { resetFocusRule } from "../pages/common/focusRule";
import { afterEach, beforeEach } from "vitest";
import { defaultAmbientMotion, useAmbientMotion } from "../stores/ambientMotion";
import { useAuthStore } from "../stores/auth";
import { defaultLauncherSettings, useLauncherSettings } from "../stores/launcherSettings";
import { useLocaleStore } from "../stores/locale";
import { usePatcherStore } from "../stores/patcher";
import { initialPlayFlow, usePlayFlowStore } from "../stores/playFlow";
import { initialPurchases, usePurchases } from "../stores/purchases";

// Lazily loaded pages can take a moment when the whole suite runs at once.
configure({ asyncUtilTimeout: 5000 });

beforeEach(() => {
  useAuthStore.getState().clear();
  useAuthStore.getState().setSignOutFailure(null);
  useAmbientMotion.setState(defaultAmbientMotion());
  usePatcherStore.getState().reset();
  usePatcherStore.getState().setLocaleDirty(false);
  usePlayFlowStore.setState({ ...initialPlayFlow });
  usePurchases.setState({ ...initialPurchases });
  useLauncherSettings.setState(defaultLauncherSettings());
  useLocaleStore.setState({ locale: "en", hasChosen: true });
  window.localStorage.clear();
  window.history.replaceState(null, "", "/");
});

afterEach(() => {
  cleanup();
  resetFocusRule();
});
