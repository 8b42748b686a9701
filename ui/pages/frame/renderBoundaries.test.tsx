// A page or a home widget that fails to draw takes only its own place: the header, the
// navigation and the Play button stay, so the player is never locked out of the launcher.

import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "../../stores/auth";
import { useLauncherSettings } from "../../stores/launcherSettings";
import { deferred, installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { renderApp } from "../../test/render";
import { isOff } from "../../test/controls";

vi.mock("../home/widgets/NewsWidget", () => ({
  NewsWidget: () => {
    throw new TypeError("null is not an object (evaluating 'e.imageUrl')");
  },
}));
vi.mock("../changelog/ChangelogPage", () => ({
  default: () => {
    throw new TypeError("members.map is not a function");
  },
}));

let bridge: FakeBridge;
beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  bridge = installFakeBridge();
  bridge.handle("auth_has_token", () => true);
  bridge.handle("cms_fetch", (args) =>
    args.path === "/launcher_api/expansions"
      ? ({ expansions: [{ id: "cata", name: "Cataclysm", version: "4.3.4", enabled: true }] } as never)
      : Promise.reject("CMS returned 404: none"),
  );
  useAuthStore.getState().setAuthed({ username: "ayla", displayName: "Ayla" });
  useLauncherSettings.getState().setInstallDir("/games/wow");
});

const settle = () => act(async () => {});
/** The error panel of a page or a widget, once it is drawn. */
const findPanel = (scope: "page" | "widget") =>
  waitFor(() => {
    const panel = document.querySelector(`[data-render-error="${scope}"]`);
    expect(panel).not.toBeNull();
    return panel!;
  });
const nav = () => screen.getByRole("navigation", { name: "Main" });

describe("render errors below the frame", () => {
  it("a widget that throws shows the panel in its place; Play still starts the flow", async () => {
    renderApp("/home");
    const panel = await findPanel("widget");
    expect(panel.textContent).toContain("TypeError: null is not an object (evaluating 'e.imageUrl')");
    expect(screen.getByTestId("widget-server-status")).toBeTruthy();
    const client = deferred<boolean>();
    bridge.handle("client_present", () => client.promise);
    fireEvent.click(await screen.findByTestId("play-button"));
    await settle();
    expect(bridge.callNames()).toContain("client_present");
  });

  it("a page that throws shows the panel under the header; the navigation leads out and back", async () => {
    renderApp("/home");
    await screen.findByTestId("play-button");
    fireEvent.click(screen.getByText("Changelog"));
    const panel = await findPanel("page");
    expect(panel.textContent).toContain("TypeError: members.map is not a function");
    expect(screen.getByTestId("account-name").textContent).toBe("Ayla");
    fireEvent.click(within(nav()).getByText("Home"));
    const play = (await screen.findByTestId("play-button")) as HTMLButtonElement;
    expect(screen.getByTestId("location").textContent).toBe("/home");
    expect(document.querySelector('[data-render-error="page"]')).toBeNull();
    expect(isOff(play)).toBe(false);
  });
});
