import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { UpdateDownloadEvent, UpdateHandle } from "../../api/brisvale-bridge";
import { deferred, installFakeBridge, type Deferred, type FakeBridge } from "../../test/fakeBridge";
import { MemoryRouter } from "react-router-dom";
import { useLocaleStore } from "../../stores/locale";
import { AppRoot } from "../frame/AppRoot";
import UpdateToast, { updatePercent } from "./UpdateToast";

let bridge: FakeBridge;
let checks: ReturnType<typeof vi.spyOn>;
let relaunches: ReturnType<typeof vi.spyOn>;

interface FakeUpdate {
  handle: UpdateHandle;
  send: (e: UpdateDownloadEvent) => void;
  result: Deferred<void>;
  installs: number;
}

function fakeUpdate(version = "0.1.18", body: string | null = "Faster patching."): FakeUpdate {
  const result = deferred<void>();
  const fake: FakeUpdate = {
    result,
    installs: 0,
    send: () => {},
    handle: {
      version,
      body,
      date: null,
      downloadAndInstall: (onEvent) => {
        fake.installs += 1;
        fake.send = (e) => onEvent?.(e);
        return result.promise;
      },
    },
  };
  return fake;
}

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

async function click(name: string) {
  await act(async () => fireEvent.click(screen.getByRole("button", { name })));
}

const toast = () => screen.queryByTestId("update-toast");
const title = () => screen.getByTestId("update-title").textContent;

beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakeBridge();
  checks = vi.spyOn(bridge.api.updater, "check");
  relaunches = vi.spyOn(bridge.api.process, "relaunch");
});

afterEach(() => {
  vi.useRealTimers();
});

describe("updatePercent", () => {
  it.each([
    [null, 0],
    [{ done: 5, total: 0 }, 0],
    [{ done: 5_242_880, total: 10_485_760 }, 50],
    [{ done: 1, total: 3 }, 33],
    [{ done: 2, total: 3 }, 67],
    [{ done: 20, total: 10 }, 100],
  ])("%j -> %i", (progress, percent) => {
    expect(updatePercent(progress)).toBe(percent);
  });
});

describe("UpdateToast", () => {
  it("checks first at 5 s and then every 30 minutes from mount", async () => {
    render(<UpdateToast />);
    await advance(4_999);
    expect(checks).toHaveBeenCalledTimes(0);
    await advance(1);
    expect(checks).toHaveBeenCalledTimes(1);
    await advance(1_800_000 - 5_000 - 1);
    expect(checks).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(checks).toHaveBeenCalledTimes(2);
    await advance(1_800_000);
    expect(checks).toHaveBeenCalledTimes(3);
  });

  it("shows nothing while the feed offers nothing, and nothing before the first check", async () => {
    const update = fakeUpdate();
    render(<UpdateToast />);
    bridge.update = update.handle;
    await advance(4_000);
    expect(toast()).toBeNull();
    bridge.update = null;
    await advance(1_000);
    expect(toast()).toBeNull();
  });

  it("offers the update with version and notes after the first check", async () => {
    bridge.update = fakeUpdate("0.1.18", "Faster patching.").handle;
    render(<UpdateToast />);
    await advance(5_000);
    expect(title()).toBe("Update available");
    expect(screen.getByTestId("update-offer").textContent).toBe("Brisvale-WoW v0.1.18 is ready to install.");
    expect(screen.getByTestId("update-notes").textContent).toBe("Faster patching.");
    expect(screen.getByRole("button", { name: "Dismiss" }).textContent).toBe("✕");
    expect(screen.getByRole("button", { name: "Install & restart" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Later" })).toBeTruthy();
  });

  it("leaves out empty notes; a later check replaces the version on show", async () => {
    bridge.update = fakeUpdate("0.1.18", "").handle;
    render(<UpdateToast />);
    await advance(5_000);
    expect(screen.queryByTestId("update-notes")).toBeNull();
    bridge.update = fakeUpdate("0.1.19", "More.").handle;
    await advance(1_800_000);
    expect(screen.getByTestId("update-offer").textContent).toContain("v0.1.19");
  });

  it("cuts release notes to three lines", async () => {
    bridge.update = fakeUpdate("0.1.18", "One.\nTwo.\nThree.\nFour.\nFive.").handle;
    render(<UpdateToast />);
    await advance(5_000);
    const notes = screen.getByTestId("update-notes");
    expect(notes.classList.contains("line-clamp-3")).toBe(true);
    expect(notes.className).toContain("italic");
  });

  it("after a dismissal, a fresh mount (a reload) offers the update again 5 s later", async () => {
    bridge.update = fakeUpdate().handle;
    const first = render(<UpdateToast />);
    await advance(5_000);
    await click("Later");
    expect(toast()).toBeNull();
    first.unmount();
    render(<UpdateToast />);
    await advance(4_999);
    expect(toast()).toBeNull();
    await advance(1);
    expect(title()).toBe("Update available");
  });

  it("shows on the sign-in page, outside the session gate", async () => {
    bridge.update = fakeUpdate().handle;
    useLocaleStore.setState({ hasChosen: true });
    render(
      <MemoryRouter initialEntries={["/login"]}>
        <AppRoot />
      </MemoryRouter>,
    );
    // The sign-in page and the notice load lazily: let their modules arrive before counting time.
    for (let i = 0; i < 50 && !screen.queryByRole("button", { name: "Sign in" }); i++) {
      await act(async () => {
        await vi.dynamicImportSettled();
      });
    }
    expect(screen.getByRole("button", { name: "Sign in" })).toBeTruthy();
    await act(async () => {
      await vi.dynamicImportSettled();
    });
    await advance(5_000);
    expect(title()).toBe("Update available");
    expect(checks).toHaveBeenCalledTimes(1);
  });

  it("ignores a failing check", async () => {
    checks.mockImplementation(() => Promise.reject("couldn't reach the update feed: refused"));
    render(<UpdateToast />);
    await advance(5_000);
    expect(toast()).toBeNull();
  });

  it.each(["Later", "Dismiss"])("%s hides the notice for good, whatever later checks find", async (name) => {
    bridge.update = fakeUpdate().handle;
    render(<UpdateToast />);
    await advance(5_000);
    await click(name);
    expect(toast()).toBeNull();
    bridge.update = fakeUpdate("0.2.0").handle;
    await advance(2 * 1_800_000);
    expect(toast()).toBeNull();
  });

  it("downloads with progress, installs, and restarts 600 ms after success", async () => {
    const update = fakeUpdate();
    bridge.update = update.handle;
    render(<UpdateToast />);
    await advance(5_000);
    await click("Install & restart");
    expect(title()).toBe("Downloading update…");
    expect(screen.getByTestId("update-progress").textContent).toBe("");
    expect(screen.queryByRole("button", { name: "Install & restart" })).toBeNull();

    await act(async () => update.send({ event: "Progress", data: { chunkLength: 999 } }));
    expect(screen.getByTestId("update-progress").textContent).toBe("");
    await act(async () => update.send({ event: "Started", data: { contentLength: 10_485_760 } }));
    expect(screen.getByTestId("update-progress").textContent).toBe("0.0 / 10.0 MB");
    await act(async () => {
      update.send({ event: "Progress", data: { chunkLength: 2_097_152 } });
      update.send({ event: "Progress", data: { chunkLength: 3_145_728 } });
    });
    expect(screen.getByTestId("update-progress").textContent).toBe("5.0 / 10.0 MB");
    expect(screen.getByTestId("update-bar").getAttribute("data-percent")).toBe("50");
    expect(screen.getByTestId("update-bar").style.width).toBe("50%");

    await act(async () => update.send({ event: "Finished" }));
    expect(title()).toBe("Installing…");

    await act(async () => update.result.resolve());
    expect(title()).toBe("Update installed");
    expect(screen.getByText("Restarting in a moment…")).toBeTruthy();
    await advance(599);
    expect(relaunches).not.toHaveBeenCalled();
    await advance(1);
    expect(relaunches).toHaveBeenCalledTimes(1);
    expect(update.installs).toBe(1);
  });

  it("without a package size the bar stays at 0% and more bytes than announced cap at 100%", async () => {
    const unsized = fakeUpdate();
    bridge.update = unsized.handle;
    const { unmount } = render(<UpdateToast />);
    await advance(5_000);
    await click("Install & restart");
    await act(async () => {
      unsized.send({ event: "Started", data: {} });
      unsized.send({ event: "Progress", data: { chunkLength: 1_572_864 } });
    });
    expect(screen.getByTestId("update-progress").textContent).toBe("1.5 / 0.0 MB");
    expect(screen.getByTestId("update-bar").getAttribute("data-percent")).toBe("0");
    unmount();

    const oversized = fakeUpdate();
    bridge.update = oversized.handle;
    render(<UpdateToast />);
    await advance(5_000);
    await click("Install & restart");
    await act(async () => {
      oversized.send({ event: "Started", data: { contentLength: 1_048_576 } });
      oversized.send({ event: "Progress", data: { chunkLength: 2_097_152 } });
    });
    expect(screen.getByTestId("update-bar").getAttribute("data-percent")).toBe("100");
  });

  it("a failed install shows the failure for good, without buttons, and never restarts", async () => {
    const update = fakeUpdate();
    bridge.update = update.handle;
    render(<UpdateToast />);
    await advance(5_000);
    await click("Install & restart");
    await act(async () => update.result.reject("update signature does not match the package"));
    expect(title()).toBe("Update available");
    expect(screen.getByTestId("update-error").textContent).toBe(
      "Update failed. update signature does not match the package",
    );
    expect(screen.queryAllByRole("button")).toHaveLength(0);
    bridge.update = fakeUpdate("0.2.0").handle;
    await advance(1_800_000);
    expect(screen.getByTestId("update-toast").getAttribute("data-state")).toBe("error");
    expect(screen.queryByTestId("update-offer")).toBeNull();
    await advance(10_000);
    expect(relaunches).not.toHaveBeenCalled();
  });

  it("a failed restart leaves the notice on its restart line", async () => {
    relaunches.mockImplementation(() => Promise.reject("could not restart the launcher"));
    const update = fakeUpdate();
    bridge.update = update.handle;
    render(<UpdateToast />);
    await advance(5_000);
    await click("Install & restart");
    await act(async () => update.result.resolve());
    await advance(600);
    expect(relaunches).toHaveBeenCalledTimes(1);
    expect(screen.getByText("Restarting in a moment…")).toBeTruthy();
  });

  it("stops both timers on unmount and drops late answers", async () => {
    const late = deferred<UpdateHandle | null>();
    checks.mockImplementation(() => late.promise);
    const { unmount } = render(<UpdateToast />);
    await advance(5_000);
    unmount();
    await act(async () => late.resolve(fakeUpdate().handle));
    await advance(4 * 1_800_000);
    expect(checks).toHaveBeenCalledTimes(1);
    expect(toast()).toBeNull();
  });
});
