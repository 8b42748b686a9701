import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router-dom";
import "./stores/launcherSettings";
import "./stores/locale";
import { installAmbientMotionWatch } from "./pages/frame/ambientMotionWatch";
import { AppRoot } from "./pages/frame/AppRoot";
import { installFullscreenGuard, installKeyGuard } from "./pages/frame/guards";
import { installHeldKeyGuard } from "./pages/frame/heldKeys";
import { installKeepFocusInView } from "./pages/frame/keepFocusInView";
import { RenderErrorBoundary } from "./pages/frame/RenderErrorBoundary";
import { installRuntimeErrorListeners } from "./pages/frame/runtimeErrors";
import { appConfig } from "./config";

// The persisted stores read local storage when their modules load, before the first render.
// Lets end-to-end tests tell a test build (loopback fixtures) from a production one.
document.documentElement.dataset.uiMode = appConfig.mode;

installKeyGuard();
installHeldKeyGuard();
installFullscreenGuard();
installRuntimeErrorListeners();
installAmbientMotionWatch();
installKeepFocusInView();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <RenderErrorBoundary>
      <BrowserRouter>
        <AppRoot />
      </BrowserRouter>
    </RenderErrorBoundary>
  </StrictMode>,
);
