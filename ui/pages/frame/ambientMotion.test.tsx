import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { motionAllowed, useAmbientMotion } from "../../stores/ambientMotion";
import { useLauncherSettings } from "../../stores/launcherSettings";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { renderPage } from "../../test/render";
import HomePage from "../home/HomePage";
import { installAmbientMotionWatch } from "./ambientMotionWatch";
import { ForgeGlow } from "./ForgeGlow";

let bridge: FakeBridge;
let uninstall: (() => void) | null = null;
let focused = true;
let visibility: DocumentVisibilityState = "visible";
let reducedMotion: { matches: boolean; listeners: Set<() => void> };

const glow = () => document.querySelector(".forge-glow")!.getAttribute("data-motion");
const allowed = () => motionAllowed(useAmbientMotion.getState());

beforeEach(() => {
  bridge = installFakeBridge();
  focused = true;
  visibility = "visible";
  vi.spyOn(document, "hasFocus").mockImplementation(() => focused);
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => visibility });
  reducedMotion = { matches: false, listeners: new Set() };
  window.matchMedia = vi.fn((query: string) => ({
    media: query,
    get matches() {
      return reducedMotion.matches;
    },
    addEventListener: (_: string, fn: () => void) => reducedMotion.listeners.add(fn),
    removeEventListener: (_: string, fn: () => void) => reducedMotion.listeners.delete(fn),
  })) as unknown as typeof window.matchMedia;
});

afterEach(() => {
  uninstall?.();
  uninstall = null;
  vi.restoreAllMocks();
  delete (document as { visibilityState?: unknown }).visibilityState;
});

async function watch() {
  uninstall = installAmbientMotionWatch();
  // The game:closed subscription settles asynchronously.
  await waitFor(() => expect(bridge.listenerCount("game:closed")).toBe(1));
}

describe("the window's state drives the forge glow", () => {
  it("runs while shown and focused; pauses when unfocused, hidden or asked for reduced motion, and runs again after", async () => {
    await watch();
    render(<ForgeGlow />);
    expect(glow()).toBe("running");

    const steps: Array<[string, () => void, () => void]> = [
      [
        "focus lost",
        () => {
          focused = false;
          window.dispatchEvent(new Event("blur"));
        },
        () => {
          focused = true;
          window.dispatchEvent(new Event("focus"));
        },
      ],
      [
        "hidden",
        () => {
          visibility = "hidden";
          document.dispatchEvent(new Event("visibilitychange"));
        },
        () => {
          visibility = "visible";
          document.dispatchEvent(new Event("visibilitychange"));
        },
      ],
      [
        "reduced motion",
        () => {
          reducedMotion.matches = true;
          reducedMotion.listeners.forEach((f) => f());
        },
        () => {
          reducedMotion.matches = false;
          reducedMotion.listeners.forEach((f) => f());
        },
      ],
    ];
    for (const [what, pause, resume] of steps) {
      act(pause);
      expect(glow(), what).toBe("paused");
      act(resume);
      expect(glow(), `${what} undone`).toBe("running");
    }
  });

  it("reads the window as it is when installed: an unfocused window or a reduced-motion system starts paused", async () => {
    focused = false;
    reducedMotion.matches = true;
    await watch();
    expect(useAmbientMotion.getState()).toMatchObject({
      windowFocused: false,
      reducedMotion: true,
      windowVisible: true,
    });
    expect(allowed()).toBe(false);
  });

  it("once removed it no longer follows the window nor game:closed", async () => {
    await watch();
    uninstall!();
    uninstall = null;
    expect(bridge.listenerCount("game:closed")).toBe(0);
    focused = false;
    window.dispatchEvent(new Event("blur"));
    expect(reducedMotion.listeners.size).toBe(0);
    expect(useAmbientMotion.getState().windowFocused).toBe(true);
  });
});

describe("a game started with Play pauses the glow until game:closed", () => {
  beforeEach(() => {
    bridge.handle("cms_fetch", (args) =>
      args.path === "/launcher_api/expansions"
        ? { expansions: [{ id: "cata", name: "Cataclysm", version: "4.3.4", realmlist: "logon.test", enabled: true }] }
        : Promise.reject("CMS returned 404: not here"),
    );
    bridge.handle("client_present", () => true);
    bridge.handle("patcher_check", () => ({
      files_to_download: 0,
      files_to_replace: 0,
      files_to_skip: 1,
      files_to_delete: 0,
      bytes_total: 0,
      manifest_version: "1",
    }));
    bridge.handle("realmlist_read", () => ({ locales: ["enGB"], server: "logon.test", paths: [] }));
    bridge.handle("config_wtf_set_locale", () => true);
    useLauncherSettings.setState({ installDir: "/games/wow", realmlistServer: "logon.test", cachePolicy: "off" });
  });

  async function play() {
    renderPage(
      <>
        <ForgeGlow />
        <HomePage />
      </>,
      "/home",
    );
    const button = await screen.findByTestId("play-button");
    await act(async () => {
      fireEvent.click(button);
    });
  }

  it("paused from the launch while the game runs, running again after game:closed", async () => {
    bridge.handle("launch_game", () => null);
    await watch();
    await play();
    await waitFor(() => expect(screen.getByTestId("home-page").getAttribute("data-phase")).toBe("running"));
    expect(glow()).toBe("paused");
    vi.spyOn(console, "info").mockImplementation(() => undefined);
    await act(async () => bridge.emit("game:closed", { ok: true, uptimeSecs: 5 }));
    expect(glow()).toBe("running");
  });

  it("a launch that fails leaves the glow running", async () => {
    bridge.handle("launch_game", () =>
      Promise.reject("Wow.exe not found in install folder — is this the right directory?"),
    );
    await watch();
    await play();
    await screen.findByTestId("play-error");
    expect(glow()).toBe("running");
  });
});
