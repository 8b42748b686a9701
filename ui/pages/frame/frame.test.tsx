import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, useNavigate } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "../../stores/auth";
import { useLocaleStore } from "../../stores/locale";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { AppLayout } from "./AppLayout";
import { AppRoot } from "./AppRoot";
import { installKeyGuard } from "./guards";
import { RenderErrorBoundary } from "./RenderErrorBoundary";
import { escapeHtml, installRuntimeErrorListeners, showRuntimeError } from "./runtimeErrors";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  vi.restoreAllMocks();
  document.getElementById("brisvale-runtime-banner")?.remove();
});

describe("escapeHtml", () => {
  it("escapes the five characters in one pass", () => {
    expect(escapeHtml(`<a href="x">'&amp;'</a>`)).toBe("&lt;a href=&quot;x&quot;&gt;&#39;&amp;amp;&#39;&lt;/a&gt;");
  });
});

describe("runtime error banner", () => {
  const banner = () => document.getElementById("brisvale-runtime-banner")!;

  it("keeps the five newest entries, newest first", () => {
    for (let i = 1; i <= 6; i++) showRuntimeError("window.error", new Error(`boom ${i}`));
    expect(banner().childElementCount).toBe(5);
    expect(banner().firstElementChild!.textContent).toContain("[window.error] boom 6");
    expect(banner().lastElementChild!.textContent).toContain("boom 2");
  });

  it("shows markup in a message as text", () => {
    showRuntimeError("window.error", new Error("<b>bold</b>"));
    expect(banner().querySelector("b")).toBeNull();
    expect(banner().textContent).toContain("<b>bold</b>");
  });

  it("shows a plain-text rejection with neither extra nor stack", () => {
    showRuntimeError("unhandledrejection", "CMS returned 500: down");
    const entry = banner().firstElementChild!;
    expect(entry.textContent).toBe("[unhandledrejection] CMS returned 500: down");
    expect(entry.querySelectorAll("pre")).toHaveLength(0);
  });

  it("shows a window error without an error object with its message and the location as JSON", () => {
    installRuntimeErrorListeners();
    window.dispatchEvent(
      new ErrorEvent("error", { message: "Script error.", filename: "app.js", lineno: 3, colno: 7 }),
    );
    const entry = banner().firstElementChild!;
    expect(entry.textContent).toContain("[window.error] Script error.");
    expect(entry.querySelector("pre")!.textContent).toBe('{"filename":"app.js","lineno":3,"colno":7}');
  });

  it("reports an unhandled rejection through the window listener", () => {
    installRuntimeErrorListeners();
    const event = Object.assign(new Event("unhandledrejection"), { reason: "couldn't reach CMS: down" });
    window.dispatchEvent(event);
    expect(banner().firstElementChild!.textContent).toBe("[unhandledrejection] couldn't reach CMS: down");
  });

  it("writes the console line first", () => {
    showRuntimeError("window.error", "x", "extra");
    expect(console.error).toHaveBeenCalledWith("[runtime:window.error]", "x", "extra");
  });
});

describe("key guard", () => {
  it("swallows F11 and Alt+Enter before any page sees them; Enter passes", () => {
    installKeyGuard();
    const input = document.createElement("input");
    document.body.appendChild(input);
    const seen: string[] = [];
    input.addEventListener("keydown", (e) => seen.push(`${e.altKey ? "Alt+" : ""}${e.key}`));
    const press = (init: KeyboardEventInit) => {
      const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
      input.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(press({ key: "F11" })).toBe(true);
    expect(press({ key: "Enter", altKey: true })).toBe(true);
    expect(press({ key: "Enter" })).toBe(false);
    expect(seen).toEqual(["Enter"]);
    input.remove();
  });
});

describe("RenderErrorBoundary", () => {
  function Bomb({ fail }: { fail: () => boolean }) {
    if (fail()) throw new TypeError("cannot read the thing");
    return <p>fine</p>;
  }

  it("shows the panel, and Try again renders again (and fails again while the fault remains)", () => {
    let failing = true;
    render(
      <RenderErrorBoundary>
        <Bomb fail={() => failing} />
      </RenderErrorBoundary>,
    );
    expect(screen.getByText("Launcher hit a render error")).toBeTruthy();
    expect(screen.getByText("TypeError: cannot read the thing")).toBeTruthy();
    expect(screen.getByText("Stack")).toBeTruthy();
    fireEvent.click(screen.getByText("Try again"));
    expect(screen.getByText("Launcher hit a render error")).toBeTruthy();
    failing = false;
    fireEvent.click(screen.getByText("Try again"));
    expect(screen.getByText("fine")).toBeTruthy();
  });
});

/** The whole interface at the sign-in page, language picker included. */
const renderSignInPage = () =>
  render(
    <MemoryRouter initialEntries={["/login"]}>
      <AppRoot />
    </MemoryRouter>,
  );

describe("language picker", () => {
  it("covers the sign-in page on a first start and switches every text on Continue", async () => {
    useLocaleStore.setState({ hasChosen: false, locale: "en" });
    window.localStorage.clear();
    renderSignInPage();
    expect(screen.getByTestId("language-picker")).toBeTruthy();
    await screen.findByTestId("login-page");
    fireEvent.click(screen.getByText("Deutsch"));
    fireEvent.click(screen.getByText("Continue"));
    expect(screen.queryByTestId("language-picker")).toBeNull();
    expect(await screen.findByRole("button", { name: "Anmelden" })).toBeTruthy();
    expect(window.localStorage.getItem("brisvale.i18n")).toBe('{"state":{"locale":"de","hasChosen":true},"version":0}');
  });
});

describe("language picker and the keyboard", () => {
  it("holds the focus over the sign-in page, stays on Escape and hands the focus to the username field", async () => {
    useLocaleStore.setState({ hasChosen: false, locale: "en" });
    renderSignInPage();
    const page = await screen.findByTestId("login-page");
    const picker = screen.getByTestId("language-picker");
    await act(async () => {});
    expect(picker.contains(document.activeElement)).toBe(true);
    expect(page.closest("[inert]")).not.toBeNull();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.getByTestId("language-picker")).toBeTruthy();

    fireEvent.click(screen.getByText("Continue"));
    await waitFor(() => expect(document.activeElement).toBe(screen.getByLabelText("Username")));
    expect(page.closest("[inert]")).toBeNull();
  });
});

describe("language picker after resetChoice", () => {
  it("comes back over the page with English preselected whatever the language is", async () => {
    useLocaleStore.setState({ hasChosen: true, locale: "de" });
    renderSignInPage();
    await screen.findByTestId("login-page");
    expect(screen.queryByTestId("language-picker")).toBeNull();
    act(() => useLocaleStore.getState().resetChoice());
    expect(screen.getByTestId("language-picker")).toBeTruthy();
    expect(screen.getByText("Deutsch").closest("button")!.getAttribute("aria-pressed")).toBe("false");
    expect(screen.getAllByText("English")[0].closest("button")!.getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByText("Continue"));
    expect(useLocaleStore.getState()).toMatchObject({ locale: "en", hasChosen: true });
    expect(await screen.findByRole("button", { name: "Sign in" })).toBeTruthy();
  });
});

describe("header", () => {
  function layout() {
    return render(
      <MemoryRouter initialEntries={["/leaderboards/pvp"]}>
        <AppLayout>
          <p>page</p>
        </AppLayout>
      </MemoryRouter>,
    );
  }

  it("marks the section of the current path active and hides account controls until the name is known", () => {
    layout();
    expect(screen.getByText("Leaderboards").className).toContain("text-amber-300");
    expect(screen.getByText("Home").className).not.toContain("text-amber-300");
    expect(screen.queryByTestId("sign-out")).toBeNull();
    expect(screen.queryByText("Admin")).toBeNull();
    expect(screen.getAllByRole("link").map((a) => a.getAttribute("href"))).toEqual([
      "/home",
      "/characters",
      "/leaderboards",
      "/pulse",
      "/transmog",
      "/shop",
      "/install",
      "/settings",
      "/changelog",
    ]);
  });

  it("shows the admin link, points, version and name for a signed-in administrator", async () => {
    useAuthStore.getState().setAuthed({ username: "ayla", displayName: "Ayla" });
    useAuthStore.getState().setAdmin(true);
    bridge.handle("cms_fetch", () => ({ vote_points: 12, donation_points: 3, total_votes: 40 }));
    layout();
    expect(screen.getByText("Admin")).toBeTruthy();
    expect(screen.getByTestId("account-name").textContent).toBe("Ayla");
    expect(screen.getByTestId("sign-out").getAttribute("aria-label")).toBe("Sign out");
    await waitFor(() => expect(screen.getByTestId("points-pill").textContent).toBe("12VP·3DP"));
    expect((await screen.findByTitle("Brisvale-WoW launcher v0.1.17")).textContent).toBe("v0.1.17");
  });

  it("keeps the last points when a later refresh fails, and stops refreshing when gone", async () => {
    vi.useFakeTimers();
    useAuthStore.getState().setAuthed({ username: "ayla" });
    let answer: unknown = { vote_points: 5, donation_points: 1 };
    bridge.handle("cms_fetch", () => (answer instanceof Error ? Promise.reject(answer.message) : answer) as never);
    const view = layout();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(screen.getByTestId("points-pill").textContent).toBe("5VP·1DP");
    answer = new Error("CMS returned 500: down");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(60_000);
    });
    expect(bridge.callsOf("cms_fetch")).toHaveLength(2);
    expect(screen.getByTestId("points-pill").textContent).toBe("5VP·1DP");
    view.unmount();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(bridge.callsOf("cms_fetch")).toHaveLength(2);
    vi.useRealTimers();
  });
});

describe("the main area's offset", () => {
  function Go() {
    const navigate = useNavigate();
    return <input data-testid="go" onChange={(e) => navigate(e.target.value)} />;
  }
  const main = () => document.querySelector("main")!;
  const go = (to: string) => fireEvent.change(screen.getByTestId("go"), { target: { value: to } });

  // Each walk: scrolled down, another page; then scrolled again, a move within that page.
  it.each<[string, string, string, string]>([
    ["a board of the same page keeps it", "/home", "/leaderboards/raids", "/leaderboards/pvp"],
    [
      "another tab of the same board keeps it",
      "/characters",
      "/leaderboards/mythicplus",
      "/leaderboards/mythicplus?tab=affixes",
    ],
    ["another character's sheet keeps it", "/pulse", "/armory/Thalia", "/armory/Mirelle"],
  ])("another page shows from its top; %s", (_case, from, page, samePage) => {
    render(
      <MemoryRouter initialEntries={[from]}>
        <AppLayout>
          <Go />
        </AppLayout>
      </MemoryRouter>,
    );
    main().scrollTop = 889;
    go(page);
    expect(main().scrollTop).toBe(0);
    main().scrollTop = 300;
    go(samePage);
    expect(main().scrollTop).toBe(300);
  });
});
