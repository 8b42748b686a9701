import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, installFakeBridge, type Deferred, type FakeBridge } from "../../test/fakeBridge";
import { renderPage } from "../../test/render";
import AdminPage from "./AdminPage";
import { groupAdminSettings, hiddenAdminKeys, type AdminSetting } from "./adminSettings";
import { isOff } from "../../test/controls";

let bridge: FakeBridge;
let meReply: () => unknown;
let settingsReply: () => unknown;
let saveReply: (body: { key: string; value: string }) => unknown;

const setting = (key: string, category: string, over: Partial<AdminSetting> = {}): AdminSetting => ({
  key,
  value: "",
  type: "string",
  label: `Label ${key}`,
  description: "",
  category,
  ...over,
});

const SETTINGS: AdminSetting[] = [
  setting("motd", "site", { value: "Welcome", label: "Message of the day" }),
  setting("launcher_enabled", "Launcher", { type: "boolean", value: "1" }),
  setting("banner", "general", { type: "html", value: "<b>hi</b>", label: "", description: "Top banner" }),
  setting("max_level", "general", { type: "number", value: "85" }),
  setting("registration_enabled", "accounts", { type: "boolean", value: "1" }),
  setting("legacy_flag", "Launcher", { type: "boolean", value: "true" }),
  setting("site_description", "site", { value: "secret-ish" }),
];

const field = (key: string) => screen.getByTestId(`admin-edit-${key}`) as HTMLInputElement;
const saveButton = (key: string) => screen.getByTestId(`admin-save-${key}`) as HTMLButtonElement;
const revertButton = (key: string) => screen.queryByTestId(`admin-revert-${key}`);

async function renderAdmin() {
  renderPage(<AdminPage />, "/admin");
  await act(async () => {});
}

beforeEach(() => {
  bridge = installFakeBridge();
  meReply = () => ({ isAdmin: true });
  settingsReply = () => ({ settings: SETTINGS });
  saveReply = () => ({ ok: true });
  bridge.handle("cms_fetch", (args) => {
    if (args.path.endsWith("/admin/me")) return meReply() as never;
    if (args.path.endsWith("/admin/settings") && args.method === "GET") return settingsReply() as never;
    if (args.path.endsWith("/admin/settings") && args.method === "POST") return saveReply(args.body as never) as never;
    return Promise.reject(`unexpected ${args.method} ${args.path}`);
  });
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("groupAdminSettings", () => {
  it("drops every hidden key, orders groups locale-aware and keeps reply order inside a group", () => {
    const all = [...hiddenAdminKeys].map((key) => setting(key, "secret"));
    const groups = groupAdminSettings([...SETTINGS, ...all]);
    expect(groups.map((g) => g.category)).toEqual(["general", "Launcher", "site"]);
    expect(groups[0].settings.map((s) => s.key)).toEqual(["banner", "max_level"]);
    expect(groups[1].settings.map((s) => s.key)).toEqual(["launcher_enabled", "legacy_flag"]);
    expect(groups[2].settings.map((s) => s.key)).toEqual(["motd"]);
    expect(hiddenAdminKeys.size).toBe(7);
  });
});

describe("AdminPage", () => {
  it("shows Checking… until the answer, then the groups without hidden keys or their empty categories", async () => {
    const me: Deferred<unknown> = deferred();
    meReply = () => me.promise;
    await renderAdmin();
    expect(screen.getByText("Checking…")).toBeTruthy();
    await act(async () => me.resolve({ isAdmin: true }));
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Admin");
    expect(screen.getAllByTestId("admin-group").map((g) => g.getAttribute("data-category"))).toEqual([
      "general",
      "Launcher",
      "site",
    ]);
    expect(screen.queryByTestId("admin-row-registration_enabled")).toBeNull();
    expect(screen.queryByTestId("admin-row-site_description")).toBeNull();
    expect(console.log).toHaveBeenCalledWith("[admin] check adminMe");
    expect(console.log).toHaveBeenCalledWith("[admin] got 7 settings");
  });

  it.each([
    ["not an administrator", () => ({ isAdmin: false })],
    ["a reply without isAdmin", () => ({})],
    ["a failed check", () => Promise.reject("CMS returned 500: x")],
  ])("%s redirects to /home", async (_name, reply) => {
    meReply = reply;
    await renderAdmin();
    expect(screen.getByTestId("location").textContent).toBe("/home");
    expect(
      bridge
        .callsOf("cms_fetch")
        .some((c) => c.args.method === "GET" && String(c.args.path).endsWith("/admin/settings")),
    ).toBe(false);
  });

  it("a setting with an empty label shows its key as its title", async () => {
    await renderAdmin();
    expect(screen.getByTestId("admin-row-banner").querySelector("[data-testid='admin-title']")!.textContent).toBe(
      "banner",
    );
    expect(screen.getByTestId("admin-row-motd").querySelector("[data-testid='admin-title']")!.textContent).toBe(
      "Message of the day",
    );
  });

  it('a boolean stored as "true" shows unticked; ticking makes it dirty with "1"', async () => {
    await renderAdmin();
    expect(field("legacy_flag").checked).toBe(false);
    expect(screen.getByTestId("admin-row-legacy_flag").textContent).toContain("Disabled");
    expect(isOff(saveButton("legacy_flag"))).toBe(true);
    await act(async () => fireEvent.click(field("legacy_flag")));
    expect(field("legacy_flag").checked).toBe(true);
    expect(isOff(saveButton("legacy_flag"))).toBe(false);
    expect(console.log).toHaveBeenCalledWith("[admin] edit bool legacy_flag -> 1");
  });

  it("editing back to the stored value is not dirty; Revert drops the edit", async () => {
    await renderAdmin();
    fireEvent.change(field("motd"), { target: { value: "Hello" } });
    expect(isOff(saveButton("motd"))).toBe(false);
    expect(revertButton("motd")).not.toBeNull();
    fireEvent.change(field("motd"), { target: { value: "Welcome" } });
    expect(isOff(saveButton("motd"))).toBe(true);
    expect(revertButton("motd")).toBeNull();
    fireEvent.change(field("motd"), { target: { value: "Hello" } });
    await act(async () => fireEvent.click(revertButton("motd")!));
    expect(field("motd").value).toBe("Welcome");
    expect(isOff(saveButton("motd"))).toBe(true);
  });

  it("offers a numeric keyboard for numbers and sends the text as typed", async () => {
    await renderAdmin();
    expect(field("max_level").getAttribute("inputmode")).toBe("numeric");
    expect(field("motd").getAttribute("inputmode")).toBeNull();
    fireEvent.change(field("max_level"), { target: { value: "90x" } });
    await act(async () => fireEvent.click(saveButton("max_level")));
    const post = bridge.callsOf("cms_fetch").find((c) => c.args.method === "POST")!;
    expect(post.args).toMatchObject({ path: "/launcher_api/admin/settings", body: { key: "max_level", value: "90x" } });
  });

  it("Save by Space keeps the focus, pending, then saved; a second Space saves nothing; Revert hands it to its row", async () => {
    const answer = deferred<unknown>();
    saveReply = () => answer.promise;
    await renderAdmin();
    fireEvent.click(field("launcher_enabled"));
    const save = saveButton("launcher_enabled");
    const space = () => {
      fireEvent.keyDown(save, { key: " " });
      fireEvent.keyUp(save, { key: " " });
      fireEvent.click(save, { detail: 0 });
    };
    save.focus();
    space();
    space();
    expect(save.getAttribute("aria-busy")).toBe("true");
    expect(document.activeElement).toBe(save);
    await act(async () => answer.resolve({ ok: true }));
    space();
    expect(bridge.callsOf("cms_fetch").filter((c) => c.args.method === "POST")).toHaveLength(1);
    expect(field("launcher_enabled").checked).toBe(false);
    expect(revertButton("launcher_enabled")).toBeNull();
    expect(document.activeElement).toBe(save);
    expect(isOff(save)).toBe(true);

    fireEvent.change(field("motd"), { target: { value: "Hello" } });
    const revert = revertButton("motd") as HTMLButtonElement;
    revert.focus();
    fireEvent.keyDown(revert, { key: "Enter" });
    fireEvent.click(revert, { detail: 0 });
    await act(async () => {});
    expect(revertButton("motd")).toBeNull();
    expect(document.activeElement).toBe(screen.getByTestId("admin-row-motd"));
  });

  it("saving shows … then Saved ✓ for 1.5 s and keeps the new value", async () => {
    const saved: Deferred<unknown> = deferred();
    saveReply = () => saved.promise;
    await renderAdmin();
    vi.useFakeTimers();
    fireEvent.change(field("banner"), { target: { value: "<i>new</i>" } });
    await act(async () => fireEvent.click(saveButton("banner")));
    expect(saveButton("banner").textContent).toBe("…");
    expect(isOff(saveButton("banner"))).toBe(true);
    await act(async () => saved.resolve({ ok: true }));
    expect(saveButton("banner").textContent).toBe("Saved ✓");
    expect(field("banner").value).toBe("<i>new</i>");
    expect(revertButton("banner")).toBeNull();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1_499);
    });
    expect(saveButton("banner").textContent).toBe("Saved ✓");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(saveButton("banner").textContent).toBe("Save");
  });

  it("a second save within 1.5 s moves the mark, and the first timer clears it", async () => {
    await renderAdmin();
    vi.useFakeTimers();
    fireEvent.change(field("motd"), { target: { value: "A" } });
    fireEvent.change(field("banner"), { target: { value: "B" } });
    await act(async () => fireEvent.click(saveButton("motd")));
    expect(saveButton("motd").textContent).toBe("Saved ✓");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1_000);
    });
    await act(async () => fireEvent.click(saveButton("banner")));
    expect(saveButton("motd").textContent).toBe("Save");
    expect(saveButton("banner").textContent).toBe("Saved ✓");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(500);
    });
    expect(saveButton("banner").textContent).toBe("Save");
  });

  it("text typed while a save runs stays as a pending edit after the save succeeds", async () => {
    const saved: Deferred<unknown> = deferred();
    saveReply = () => saved.promise;
    await renderAdmin();
    fireEvent.change(field("motd"), { target: { value: "Hello" } });
    await act(async () => fireEvent.click(saveButton("motd")));
    fireEvent.change(field("motd"), { target: { value: "Hello there" } });
    await act(async () => saved.resolve({ ok: true }));
    expect(field("motd").value).toBe("Hello there");
    expect(isOff(saveButton("motd"))).toBe(false);
    expect(revertButton("motd")).toBeTruthy();
    // Revert now goes back to the saved text, not to the text before the save.
    fireEvent.click(revertButton("motd")!);
    expect(field("motd").value).toBe("Hello");
  });

  it("a failed save shows the red panel and keeps the edit for another try", async () => {
    saveReply = () => Promise.reject("CMS returned 403: forbidden");
    await renderAdmin();
    fireEvent.change(field("motd"), { target: { value: "Hello" } });
    await act(async () => fireEvent.click(saveButton("motd")));
    expect(screen.getByTestId("admin-error").textContent).toBe("CMS returned 403: forbidden");
    expect(field("motd").value).toBe("Hello");
    expect(isOff(saveButton("motd"))).toBe(false);
    expect(saveButton("motd").textContent).toBe("Save");
  });

  it("a failed settings load shows the red panel and no groups", async () => {
    settingsReply = () => Promise.reject("CMS returned 500: db down");
    await renderAdmin();
    expect(screen.getByTestId("admin-error").textContent).toBe("CMS returned 500: db down");
    expect(screen.queryAllByTestId("admin-group")).toHaveLength(0);
  });

  it("never renders html settings as markup", async () => {
    settingsReply = () => ({
      settings: [setting("banner", "general", { type: "html", value: "<img src=x onerror=alert(1)>" })],
    });
    await renderAdmin();
    expect(screen.getByTestId("admin-page").querySelector("img")).toBeNull();
    expect(field("banner").value).toBe("<img src=x onerror=alert(1)>");
  });
});
