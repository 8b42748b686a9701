import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "../../stores/auth";
import { deferred, installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { renderApp } from "../../test/render";
import { ACCOUNT_CHECK_DEADLINE_MS } from "./SessionGate";

let bridge: FakeBridge;

/** The web API answers by path; anything else fails like a dead site. */
function site(routes: Record<string, unknown | (() => unknown)>) {
  bridge.handle("cms_fetch", (args) => {
    const answer = routes[args.path];
    if (answer === undefined) return Promise.reject(`CMS returned 404: ${args.path}`);
    return (typeof answer === "function" ? (answer as () => unknown)() : answer) as never;
  });
}

const trail = () =>
  bridge.calls.map((c) => (c.command === "cms_fetch" ? `cms ${(c.args as { path: string }).path}` : c.command));

beforeEach(() => {
  bridge = installFakeBridge();
  bridge.handle("client_present", () => true);
  bridge.handle("auth_logout", () => null);
});

describe("SessionGate", () => {
  it("with a stored cookie asks has-token, me, admin/me, then once more has-token and admin/me", async () => {
    bridge.handle("auth_has_token", () => true);
    site({
      "/launcher_api/me": { username: "ayla", displayName: "Ayla", has2fa: true },
      "/launcher_api/admin/me": { isAdmin: true },
      "/launcher_api/expansions": { expansions: [] },
    });
    renderApp("/home");
    expect(screen.getByText("Checking session…")).toBeTruthy();
    await screen.findByTestId("home-page");
    // Only the gate's own calls: the pages below it make requests of their own.
    const gateCalls = () =>
      trail().filter((c) => ["auth_has_token", "cms /launcher_api/me", "cms /launcher_api/admin/me"].includes(c));
    await waitFor(() =>
      expect(gateCalls()).toEqual([
        "auth_has_token",
        "cms /launcher_api/me",
        "cms /launcher_api/admin/me",
        "auth_has_token",
        "cms /launcher_api/admin/me",
      ]),
    );
    expect(useAuthStore.getState()).toMatchObject({
      username: "ayla",
      displayName: "Ayla",
      has2fa: true,
      isAdmin: true,
    });
    expect(screen.getByTestId("location").textContent).toBe("/home");
  });

  it("without a stored cookie asks only has-token and goes to the sign-in page", async () => {
    bridge.handle("auth_has_token", () => false);
    renderApp("/settings");
    await screen.findByTestId("login-page");
    expect(screen.getByTestId("location").textContent).toBe("/login");
    expect(trail()).toEqual(["auth_has_token"]);
  });

  it.each([["CMS returned 401: {}"], ["Unauthorized"]])(
    "signs out natively when the account request fails with %s, even when the sign-out fails",
    async (failure) => {
      bridge.handle("auth_has_token", () => true);
      bridge.handle("auth_logout", () => Promise.reject("couldn't reach CMS: refused"));
      site({ "/launcher_api/me": () => Promise.reject(failure) });
      renderApp("/home");
      await screen.findByTestId("login-page");
      expect(trail()).toEqual(["auth_has_token", "cms /launcher_api/me", "auth_logout"]);
      expect(useAuthStore.getState().username).toBeNull();
    },
  );

  /** Enter on a control, as the window delivers it. */
  const pressEnter = (el: HTMLElement) => {
    el.focus();
    fireEvent.keyDown(el, { key: "Enter" });
    fireEvent.click(el, { detail: 0 });
  };

  it.each([
    [
      "cannot be reached",
      "couldn't reach CMS: error sending request for url (http://127.0.0.1:9/launcher_api/me)",
      "The web site cannot be reached right now.",
    ],
    ["cuts its reply off", "couldn't parse CMS response: request or response body error", "cannot be reached"],
    ["answers 500", "CMS returned 500: <h1>Internal Server Error</h1>", "did not expect (status 500)"],
    ["answers 403", 'CMS returned 403: {"error":"session_expired"}', "did not expect (status 403)"],
    ["answers 419", "CMS returned 419: ", "did not expect (status 419)"],
    [
      "answers an HTML page",
      "couldn't parse CMS response: expected value at line 1 column 1",
      "did not expect (not an answer of the web site's API)",
    ],
    ["answers with no account", { error: "not_authenticated" }, "(not an answer of the web site's API)"],
  ])(
    "when the site %s the stored session is kept, the notice says so, and Try again (by Enter) keeps the focus until the site answers",
    async (_how, failure, says) => {
      let siteAnswers = false;
      bridge.handle("auth_has_token", () => true);
      site({
        "/launcher_api/me": () =>
          siteAnswers ? { username: "ayla" } : typeof failure === "string" ? Promise.reject(failure) : failure,
        "/launcher_api/admin/me": { isAdmin: false },
        "/launcher_api/expansions": { expansions: [] },
      });
      const meCalls = () => trail().filter((c) => c === "cms /launcher_api/me").length;
      const notice = () => document.querySelector('[data-session-check="unreachable"]');
      renderApp("/home");
      await waitFor(() => expect(notice()).not.toBeNull());
      expect(bridge.callNames()).not.toContain("auth_logout");
      expect(screen.getByRole("alert").textContent).toContain(says);
      expect(screen.getByRole("button", { name: "Sign out" })).toBeTruthy();

      const retry = screen.getByRole("button", { name: "Try again" });
      await act(async () => pressEnter(retry));
      await waitFor(() => expect(meCalls()).toBe(2));
      await waitFor(() => expect(notice()).not.toBeNull());
      expect(screen.getByRole("alert").textContent).toContain(says);
      expect(document.activeElement).toBe(screen.getByRole("button", { name: "Try again" }));

      siteAnswers = true;
      await act(async () => screen.getByRole("button", { name: "Try again" }).click());
      await screen.findByTestId("home-page");
      expect(useAuthStore.getState().username).toBe("ayla");
      expect(bridge.callNames()).not.toContain("auth_logout");
      expect(screen.getByTestId("location").textContent).toBe("/home");
    },
  );

  const notForgotten = "credential store error: the remembered session could not be forgotten: locked";
  it.each([
    ["the start-up notice's way out", "nothing more", null],
    ["the start-up notice's way out", "its failure", notForgotten],
    ["the header", "its failure", notForgotten],
  ])("a sign-out by %s lands on the sign-in page, which tells %s", async (by, _tells, failure) => {
    const fromNotice = by.includes("notice");
    if (!fromNotice) useAuthStore.getState().setAuthed({ username: "ayla" });
    let held = true;
    bridge.handle("auth_has_token", () => held);
    bridge.handle("auth_logout", () => {
      if (failure) return Promise.reject(failure);
      held = false;
      return null;
    });
    site({
      "/launcher_api/me": () => Promise.reject('CMS returned 403: {"error":"session_expired"}'),
      "/launcher_api/admin/me": { isAdmin: false },
      "/launcher_api/expansions": { expansions: [] },
      "/launcher_api/account/points": { vote_points: 1, donation_points: 2 },
    });
    renderApp("/home");
    const signOut = fromNotice
      ? await screen.findByRole("button", { name: "Sign out" })
      : await screen.findByTestId("sign-out");
    await act(async () => signOut.click());
    await screen.findByTestId("login-page");
    expect(screen.getByTestId("location").textContent).toBe("/login");
    expect(bridge.callsOf("auth_logout").length).toBe(1);
    expect(useAuthStore.getState().username).toBeNull();
    if (failure) {
      expect(screen.getByTestId("sign-out-failure").textContent).toBe(`Sign-out failed${failure}`);
    } else {
      expect(screen.queryByTestId("sign-out-failure")).toBeNull();
    }

    // The next sign-in sent no longer shows it.
    bridge.handle("auth_login", () => Promise.reject("invalid credentials"));
    fireEvent.change(screen.getByLabelText("Username"), { target: { value: "ayla" } });
    fireEvent.change(screen.getByLabelText("Password"), { target: { value: "pw" } });
    await act(async () => fireEvent.submit(screen.getByTestId("login-form")));
    expect(screen.queryByTestId("sign-out-failure")).toBeNull();
  });

  it("treats a failed admin request as no administrator", async () => {
    bridge.handle("auth_has_token", () => true);
    site({ "/launcher_api/me": { username: "ayla" }, "/launcher_api/expansions": { expansions: [] } });
    renderApp("/home");
    await screen.findByTestId("home-page");
    expect(useAuthStore.getState()).toMatchObject({ username: "ayla", displayName: "ayla", isAdmin: false });
    expect(screen.queryByText("Admin")).toBeNull();
  });

  it("goes to the sign-in page when has-token itself fails", async () => {
    bridge.handle("auth_has_token", () => Promise.reject("credential store error: locked"));
    renderApp("/home");
    await screen.findByTestId("login-page");
  });

  it("a 401 mid-session clears the account, shows the sign-in page and deletes the cookie", async () => {
    let meAnswers = 0;
    bridge.handle("auth_has_token", () => true);
    site({
      "/launcher_api/me": () => (meAnswers++ === 0 ? { username: "ayla" } : Promise.reject("CMS returned 401: {}")),
      "/launcher_api/admin/me": { isAdmin: false },
      "/launcher_api/expansions": { expansions: [] },
      "/launcher_api/account/points": () => Promise.reject('CMS returned 401: {"error":"expired"}'),
    });
    renderApp("/home");
    await screen.findByTestId("login-page");
    await waitFor(() => expect(bridge.callNames()).toContain("auth_logout"));
    expect(useAuthStore.getState().username).toBeNull();
    expect(screen.getByTestId("location").textContent).toBe("/login");
  });

  it.each([["/"], ["/foo"], ["/armory"], ["/leaderboards/anything-else"], ["/index.html"], ["/home/deeper"]])(
    "%s lands on /home for a signed-in account",
    async (path) => {
      useAuthStore.getState().setAuthed({ username: "ayla" });
      bridge.handle("auth_has_token", () => true);
      site({ "/launcher_api/admin/me": { isAdmin: false }, "/launcher_api/expansions": { expansions: [] } });
      renderApp(path);
      await screen.findByTestId("home-page");
      expect(screen.getByTestId("location").textContent).toBe("/home");
    },
  );

  it("/mythicplus ends on /leaderboards/mythicplus", async () => {
    useAuthStore.getState().setAuthed({ username: "ayla" });
    bridge.handle("auth_has_token", () => true);
    site({ "/launcher_api/admin/me": { isAdmin: false } });
    renderApp("/mythicplus");
    await waitFor(() => expect(screen.getByTestId("location").textContent).toBe("/leaderboards/mythicplus"));
  });

  it("/login shows the sign-in page without the header even with a session", async () => {
    useAuthStore.getState().setAuthed({ username: "ayla" });
    bridge.handle("auth_has_token", () => true);
    renderApp("/login");
    await screen.findByTestId("login-page");
    expect(screen.queryByRole("navigation")).toBeNull();
    expect(bridge.calls).toEqual([]);
  });

  it("sign-out clears the account and replaces the page with /login, also when the native call fails", async () => {
    useAuthStore.getState().setAuthed({ username: "ayla", displayName: "Ayla" });
    bridge.handle("auth_has_token", () => true);
    bridge.handle("auth_logout", () => Promise.reject("couldn't reach CMS: down"));
    site({
      "/launcher_api/admin/me": { isAdmin: false },
      "/launcher_api/expansions": { expansions: [] },
      "/launcher_api/account/points": { vote_points: 1, donation_points: 2 },
    });
    renderApp("/home");
    const button = await screen.findByTestId("sign-out");
    await act(async () => button.click());
    await screen.findByTestId("login-page");
    expect(useAuthStore.getState().username).toBeNull();
    // The header signs out once; the gate's next check (cookie still reported) signs out again.
    expect(bridge.callsOf("auth_logout").length).toBeGreaterThanOrEqual(1);
  });
  it.each([
    ["while nobody is signed in", false],
    ["after the next account's own check", true],
  ])("an administrator answer of a signed-out account that lands %s is dropped", async (_when, afterNextCheck) => {
    // Account A is an administrator; its second gate check still waits for admin/me when A signs out.
    const late = deferred<{ isAdmin: boolean }>();
    const adminCalls = accountSite([
      Promise.resolve({ isAdmin: true }),
      late.promise,
      Promise.resolve({ isAdmin: false }),
    ]);
    renderApp("/home");
    await screen.findByTestId("home-page");
    await waitFor(() => expect(adminCalls()).toBe(2));
    expect(screen.getByText("Admin")).toBeTruthy();

    await act(async () => screen.getByTestId("sign-out").click());
    await screen.findByTestId("login-page");
    if (!afterNextCheck) {
      await act(async () => late.resolve({ isAdmin: true }));
      expect(useAuthStore.getState()).toMatchObject({ username: null, isAdmin: false });
    }

    // Account B, no administrator, signs in and its own check answers.
    fireEvent.change(screen.getByLabelText("Username"), { target: { value: "bram" } });
    fireEvent.change(screen.getByLabelText("Password"), { target: { value: "pw" } });
    await act(async () => fireEvent.submit(screen.getByTestId("login-form")));
    await screen.findByTestId("home-page");
    await waitFor(() => expect(adminCalls()).toBe(3));
    if (afterNextCheck) await act(async () => late.resolve({ isAdmin: true }));
    expect(useAuthStore.getState()).toMatchObject({ username: "bram", isAdmin: false });
    expect(screen.queryByText("Admin")).toBeNull();
  });

  /** An account that signs in and out through the header and the sign-in form; the web API answers admin/me from the list. */
  function accountSite(adminAnswers: Array<Promise<{ isAdmin: boolean }>>) {
    let account: string | null = "ayla";
    bridge.handle("auth_has_token", () => account !== null);
    bridge.handle("auth_logout", () => {
      account = null;
      return null;
    });
    bridge.handle("auth_login", (args) => {
      account = args.username;
      return { kind: "ok", username: args.username };
    });
    site({
      "/launcher_api/me": () => (account ? { username: account } : Promise.reject("CMS returned 401: {}")),
      "/launcher_api/admin/me": () => adminAnswers.shift(),
      "/launcher_api/expansions": { expansions: [] },
    });
    return () => trail().filter((c) => c === "cms /launcher_api/admin/me").length;
  }

  async function signOutAndInAgain(name: string) {
    await act(async () => screen.getByTestId("sign-out").click());
    await screen.findByTestId("login-page");
    fireEvent.change(screen.getByLabelText("Username"), { target: { value: name } });
    fireEvent.change(screen.getByLabelText("Password"), { target: { value: "pw" } });
    await act(async () => fireEvent.submit(screen.getByTestId("login-form")));
  }

  it.each([
    ["before the new session's own answer", false],
    ["after the new session's own answer", true],
  ])(
    "an administrator answer of the same account's earlier session that lands %s is dropped",
    async (_when, afterNewAnswer) => {
      // The account's second check of its first session still waits for admin/me when it signs
      // out; it signs in again and is no administrator any more.
      const late = deferred<{ isAdmin: boolean }>();
      const fresh = deferred<{ isAdmin: boolean }>();
      const adminCalls = accountSite([Promise.resolve({ isAdmin: true }), late.promise, fresh.promise]);
      renderApp("/home");
      await screen.findByTestId("home-page");
      await waitFor(() => expect(adminCalls()).toBe(2));
      expect(screen.getByText("Admin")).toBeTruthy();

      await signOutAndInAgain("ayla");
      await waitFor(() => expect(adminCalls()).toBe(3));
      const answers = afterNewAnswer ? [fresh, late] : [late, fresh];
      await act(async () => answers[0].resolve({ isAdmin: answers[0] === late }));
      expect(useAuthStore.getState()).toMatchObject({ username: "ayla", isAdmin: false });
      await act(async () => answers[1].resolve({ isAdmin: answers[1] === late }));
      await screen.findByTestId("home-page");
      expect(useAuthStore.getState()).toMatchObject({ username: "ayla", isAdmin: false });
      expect(screen.queryByText("Admin")).toBeNull();
    },
  );

  it.each([
    ["fails with a 401", () => Promise.reject("CMS returned 401: {}")],
    ["fails without reaching the site", () => Promise.reject("couldn't reach CMS: reset")],
    ["answers with the account signed out", () => Promise.resolve({ username: "ayla" })],
  ])(
    "the check after a sign-out whose account request %s when the next account is signed in leaves that account be",
    async (_how, answer) => {
      // The native sign-out fails, so the check after it still finds a cookie and asks who it is;
      // that request is still out when bram signs in.
      const late = deferred<{ username: string }>();
      const meAnswers: Array<() => Promise<{ username: string }>> = [
        () => Promise.resolve({ username: "ayla" }),
        () => late.promise,
        () => Promise.resolve({ username: "bram", displayName: "Bram" }),
      ];
      bridge.handle("auth_has_token", () => true);
      bridge.handle("auth_logout", () => Promise.reject("credential store error: locked"));
      bridge.handle("auth_login", (args) => ({ kind: "ok", username: args.username }));
      site({
        "/launcher_api/me": () => meAnswers.shift()!(),
        "/launcher_api/admin/me": { isAdmin: false },
        "/launcher_api/expansions": { expansions: [] },
      });
      const meCalls = () => trail().filter((c) => c === "cms /launcher_api/me").length;
      renderApp("/home");
      await screen.findByTestId("home-page");
      await act(async () => screen.getByTestId("sign-out").click());
      await screen.findByTestId("login-page");
      await waitFor(() => expect(meCalls()).toBe(2));

      fireEvent.change(screen.getByLabelText("Username"), { target: { value: "bram" } });
      fireEvent.change(screen.getByLabelText("Password"), { target: { value: "pw" } });
      await act(async () => fireEvent.submit(screen.getByTestId("login-form")));
      await screen.findByTestId("home-page");
      const signOuts = bridge.callsOf("auth_logout").length;

      await act(async () => answer().then(late.resolve, late.reject));
      await act(async () => {});
      expect(bridge.callsOf("auth_logout").length).toBe(signOuts);
      expect(useAuthStore.getState()).toMatchObject({ username: "bram", displayName: "Bram" });
      expect(screen.getByTestId("home-page")).toBeTruthy();
      expect(screen.getByTestId("location").textContent).toBe("/home");
    },
  );

  it.each([["CMS returned 401: {}"], ['CMS returned 403: {"message":"This action is unauthorized."}']])(
    "a page request refused with %s signs out natively before the sign-in page shows; the check after it finds no session, and the next sign-in is left be",
    async (refusal) => {
      // The native side as it behaves: one cookie held, a sign-in replaces it, a sign-out ends
      // whichever cookie is held when it runs. The site refuses the first points request of aria's
      // session (once: a launcher that kept the cookie would sign her in again, ask again, and so
      // on) and still answers her account request.
      let cookie: string | null = "ayla-cookie";
      let refusals = 1;
      const log: string[] = [];
      const signingOut = deferred<null>();
      bridge.handle("auth_has_token", () => cookie !== null);
      bridge.handle("auth_login", (args) => {
        cookie = `${args.username}-cookie`;
        log.push(`auth_login stores ${cookie}`);
        return { kind: "ok", username: args.username };
      });
      bridge.handle("auth_logout", () => {
        log.push(`auth_logout ends ${cookie}`);
        cookie = null;
        return signingOut.promise;
      });
      site({
        "/launcher_api/me": () => (cookie ? { username: cookie.replace("-cookie", "") } : Promise.reject(refusal)),
        "/launcher_api/admin/me": { isAdmin: false },
        "/launcher_api/expansions": { expansions: [] },
        "/launcher_api/account/points": () =>
          cookie === "ayla-cookie" && refusals-- > 0 ? Promise.reject(refusal) : { vote_points: 0, donation_points: 0 },
      });
      const meCalls = () => trail().filter((c) => c === "cms /launcher_api/me").length;

      renderApp("/home");
      await waitFor(() => expect(log).toEqual(["auth_logout ends ayla-cookie"]));
      // Until the native side has forgotten the session, the page stays where it is.
      expect(useAuthStore.getState().username).toBe("ayla");
      expect(screen.queryByTestId("login-page")).toBeNull();
      await act(async () => signingOut.resolve(null));
      await screen.findByTestId("login-page");
      // The check after the refusal found no cookie: it asked nobody who the account is.
      await waitFor(() => expect(bridge.callsOf("auth_has_token").length).toBe(3));
      expect(meCalls()).toBe(1);
      expect(screen.getByTestId("location").textContent).toBe("/login");

      fireEvent.change(screen.getByLabelText("Username"), { target: { value: "bram" } });
      fireEvent.change(screen.getByLabelText("Password"), { target: { value: "pw" } });
      await act(async () => fireEvent.submit(screen.getByTestId("login-form")));
      await screen.findByTestId("home-page");
      await waitFor(() => expect(screen.getByTestId("points-pill")).toBeTruthy());
      expect(log).toEqual(["auth_logout ends ayla-cookie", "auth_login stores bram-cookie"]);
      expect(useAuthStore.getState()).toMatchObject({ username: "bram" });
      expect(screen.getByTestId("location").textContent).toBe("/home");
    },
  );

  it("an account request that the site takes and never answers shows the notice after ten seconds, the session kept", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const never = deferred<never>();
      bridge.handle("auth_has_token", () => true);
      site({ "/launcher_api/me": () => never.promise });
      renderApp("/home");
      await waitFor(() => expect(bridge.callsOf("cms_fetch").length).toBe(1));
      await act(async () => {
        await vi.advanceTimersByTimeAsync(ACCOUNT_CHECK_DEADLINE_MS - 1000);
      });
      expect(screen.getByText("Checking session…")).toBeTruthy();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(1000);
      });
      expect(screen.getByRole("alert").textContent).toContain("The web site cannot be reached right now.");
      expect(screen.getByRole("button", { name: "Sign out" })).toBeTruthy();
      expect(bridge.callNames()).not.toContain("auth_logout");
    } finally {
      vi.useRealTimers();
    }
  });

  it("an administrator who signs in again gets the flag back from the new session's own check", async () => {
    const adminCalls = accountSite(
      [{ isAdmin: true }, { isAdmin: true }, { isAdmin: true }].map((a) => Promise.resolve(a)),
    );
    renderApp("/home");
    await screen.findByText("Admin");
    await waitFor(() => expect(adminCalls()).toBe(2));
    await signOutAndInAgain("ayla");
    await screen.findByTestId("home-page");
    await waitFor(() => expect(adminCalls()).toBe(3));
    await screen.findByText("Admin");
    expect(useAuthStore.getState()).toMatchObject({ username: "ayla", isAdmin: true });
  });
});
