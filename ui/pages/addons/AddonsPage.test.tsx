import { act, fireEvent, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { cmsApi } from "../../api/cms";
import type { AddonToggleResult } from "../../api/types";
import { useLauncherSettings } from "../../stores/launcherSettings";
import { deferred, installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { renderPage } from "../../test/render";
import AddonsPage, { type ManagedAddon } from "./AddonsPage";
import { isOff } from "../../test/controls";

let bridge: FakeBridge;

const addon = (id: string, name: string): ManagedAddon => ({
  id,
  name,
  category: "ui",
  version: "1.2",
  description: `${name} does things`,
});
const DBM = addon("DBM-Core", "Deadly Boss Mods");
const WA = addon("WeakAuras", "WeakAuras");

const toggleButton = (id: string) => screen.getByTestId(`addon-toggle-${id}`) as HTMLButtonElement;
const notice = () => screen.queryByTestId("addons-notice")?.textContent ?? null;
const error = () => screen.queryByTestId("addons-error")?.textContent ?? null;

async function renderAddons() {
  renderPage(<AddonsPage />, "/addons");
  await act(async () => {});
}

beforeEach(() => {
  bridge = installFakeBridge();
  vi.spyOn(cmsApi, "addons").mockResolvedValue({ addons: [DBM, WA] as never });
  bridge.handle("addon_list_enabled", () => ["DBM-Core"]);
  useLauncherSettings.setState({ installDir: "/games/wow" });
});

describe("AddonsPage", () => {
  it("the stub's empty list shows the heading and the note only", async () => {
    vi.mocked(cmsApi.addons).mockRestore();
    await renderAddons();
    expect(screen.getByRole("heading").textContent).toBe("Addons");
    expect(
      screen.getByText("Disabled addons have their .toc renamed to .toc.disabled so WoW skips them."),
    ).toBeTruthy();
    expect(screen.queryAllByRole("listitem")).toHaveLength(0);
    expect(error()).toBeNull();
  });

  it("lists the add-ons in reply order with Enable for the switched-off ones", async () => {
    await renderAddons();
    expect(screen.getAllByRole("listitem").map((li) => li.getAttribute("data-testid"))).toEqual([
      "addon-DBM-Core",
      "addon-WeakAuras",
    ]);
    expect(toggleButton("DBM-Core").textContent).toBe("Enable");
    expect(toggleButton("WeakAuras").textContent).toBe("Disable");
    expect(screen.getByTestId("addon-DBM-Core").textContent).toContain("v1.2");
    expect(screen.getByTestId("addon-DBM-Core").textContent).toContain("Managed");
    expect(bridge.callsOf("addon_list_enabled")[0].args).toEqual({ installDir: "/games/wow" });
  });

  it.each<[string, ManagedAddon, boolean, number, string, string]>([
    ["switched off -> on", DBM, true, 2, "Deadly Boss Mods: enabled (2 file(s) renamed)", "Disable"],
    ["switched on -> off", WA, false, 1, "WeakAuras: disabled (1 file(s) renamed)", "Enable"],
    ["nothing renamed still flips", WA, false, 0, "WeakAuras: disabled (0 file(s) renamed)", "Enable"],
  ])("%s", async (_name, which, enabled, renamed, text, after) => {
    const pending = deferred<AddonToggleResult>();
    bridge.handle("addon_set_enabled", () => pending.promise);
    await renderAddons();
    await act(async () => fireEvent.click(toggleButton(which.id)));
    expect(bridge.callsOf("addon_set_enabled")[0].args).toEqual({
      installDir: "/games/wow",
      addonId: which.id,
      enabled,
    });
    expect(toggleButton(which.id).textContent).toBe("…");
    expect(isOff(toggleButton(which.id))).toBe(true);
    const other = which === DBM ? WA : DBM;
    expect(isOff(toggleButton(other.id))).toBe(false);
    await act(async () => pending.resolve({ enabled, filesRenamed: renamed }));
    expect(notice()).toBe(text);
    expect(toggleButton(which.id).textContent).toBe(after);
    expect(isOff(toggleButton(which.id))).toBe(false);
  });

  it("a failed toggle shows the command's text and keeps the set", async () => {
    bridge.handle("addon_set_enabled", () => Promise.reject("addon folder not found: DBM-Core"));
    await renderAddons();
    await act(async () => fireEvent.click(toggleButton("DBM-Core")));
    expect(error()).toBe("addon folder not found: DBM-Core");
    expect(notice()).toBeNull();
    expect(toggleButton("DBM-Core").textContent).toBe("Enable");
  });

  it("overlapping toggles of two add-ons both land", async () => {
    const first = deferred<AddonToggleResult>();
    const second = deferred<AddonToggleResult>();
    bridge.handle("addon_set_enabled", (args) => (args.addonId === "DBM-Core" ? first.promise : second.promise));
    await renderAddons();
    await act(async () => fireEvent.click(toggleButton("DBM-Core")));
    await act(async () => fireEvent.click(toggleButton("WeakAuras")));
    await act(async () => second.resolve({ enabled: false, filesRenamed: 1 }));
    await act(async () => first.resolve({ enabled: true, filesRenamed: 1 }));
    expect(toggleButton("DBM-Core").textContent).toBe("Disable");
    expect(toggleButton("WeakAuras").textContent).toBe("Enable");
  });

  it("without an install folder shows the amber panel, reads nothing and disables every button", async () => {
    useLauncherSettings.setState({ installDir: "" });
    await renderAddons();
    expect(screen.getByTestId("addons-no-install").textContent).toBe(
      "Pick an install folder in Install or Settings to manage addons.",
    );
    expect(bridge.callsOf("addon_list_enabled")).toHaveLength(0);
    expect(isOff(toggleButton("DBM-Core"))).toBe(true);
    expect(isOff(toggleButton("WeakAuras"))).toBe(true);
  });

  it("a failed read of the disabled set counts every add-on as switched on", async () => {
    bridge.handle("addon_list_enabled", () => Promise.reject("install folder not found: /games/wow"));
    await renderAddons();
    expect(toggleButton("DBM-Core").textContent).toBe("Disable");
    expect(error()).toBeNull();
  });

  it("reads the set again when the install folder changes", async () => {
    bridge.handle("addon_list_enabled", (args) => (args.installDir === "/games/other" ? ["WeakAuras"] : ["DBM-Core"]));
    await renderAddons();
    await act(async () => useLauncherSettings.setState({ installDir: "/games/other" }));
    expect(toggleButton("DBM-Core").textContent).toBe("Disable");
    expect(toggleButton("WeakAuras").textContent).toBe("Enable");
  });

  it("a failed add-on list shows its text and no add-ons", async () => {
    vi.mocked(cmsApi.addons).mockRejectedValue("CMS returned 500: oops");
    await renderAddons();
    expect(error()).toBe("CMS returned 500: oops");
    expect(screen.queryAllByRole("listitem")).toHaveLength(0);
  });
});
