import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { appConfig } from "../../config";
import { useAuthStore } from "../../stores/auth";
import { deferred, installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { renderPage } from "../../test/render";
import LoginPage from "./LoginPage";
import { stripErrorPrefix } from "./stripErrorPrefix";
import { isOff } from "../../test/controls";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

function fillAndSubmit(username: string, password: string) {
  fireEvent.change(screen.getByLabelText("Username"), { target: { value: username } });
  fireEvent.change(screen.getByLabelText("Password"), { target: { value: password } });
  fireEvent.submit(screen.getByTestId("login-form"));
}

describe("LoginPage", () => {
  it("signs in without a second factor, fetches the account and replaces the page with /home", async () => {
    bridge.handle("auth_login", () => ({ kind: "ok", username: "ayla" }));
    bridge.handle("cms_fetch", () => ({ username: "ayla", displayName: "Ayla Stormborn", has2fa: false }));
    renderPage(<LoginPage />, "/login");
    expect(document.activeElement).toBe(screen.getByLabelText("Username"));
    fillAndSubmit("  ayla ", " secret ");
    await waitFor(() => expect(screen.getByTestId("location").textContent).toBe("/home"));
    expect(bridge.calls[0]).toEqual({
      command: "auth_login",
      args: { cmsBase: appConfig.cmsBase, username: "ayla", password: " secret ", remember: true },
    });
    expect(bridge.calls[1].args).toMatchObject({ method: "GET", path: "/launcher_api/me" });
    expect(useAuthStore.getState()).toMatchObject({
      username: "ayla",
      displayName: "Ayla Stormborn",
      pendingToken: null,
    });
  });

  it("asks for the code, sends it with the pending token and finishes the sign-in", async () => {
    bridge.handle("auth_login", () => ({ kind: "needs2fa", pending_token: "session" }));
    bridge.handle("auth_login_2fa", () => ({ kind: "ok", username: "ayla" }));
    bridge.handle("cms_fetch", () => Promise.reject("CMS returned 500: oops"));
    renderPage(<LoginPage />, "/login");
    fireEvent.click(screen.getByLabelText("Stay signed in"));
    fillAndSubmit("ayla", "pw");
    const code = await screen.findByLabelText("Authenticator code");
    expect(screen.getByText(/Two-factor required for/).textContent).toBe("Two-factor required for ayla.");
    expect(code.getAttribute("pattern")).toBe("[0-9]{6}");
    expect(code.getAttribute("maxLength") ?? code.getAttribute("maxlength")).toBe("6");
    expect(code.getAttribute("inputMode") ?? code.getAttribute("inputmode")).toBe("numeric");
    await waitFor(() => expect(document.activeElement).toBe(code));
    fireEvent.change(code, { target: { value: "123456" } });
    fireEvent.submit(screen.getByTestId("code-form"));
    await waitFor(() => expect(screen.getByTestId("location").textContent).toBe("/home"));
    expect(bridge.callsOf("auth_login_2fa")[0].args).toEqual({
      cmsBase: appConfig.cmsBase,
      pendingToken: "session",
      code: "123456",
      username: "ayla",
      remember: false,
    });
    // A failing account request is no error: the sign-in's name stands in.
    expect(useAuthStore.getState()).toMatchObject({ username: "ayla", displayName: "ayla" });
  });

  it("Start over by Enter hands the focus to the sign-in form itself, where a second Enter sends nothing", async () => {
    bridge.handle("auth_login", () => ({ kind: "needs2fa", pending_token: "tok" }));
    renderPage(<LoginPage />, "/login");
    fillAndSubmit("ayla", "pw");
    await screen.findByTestId("code-form");
    const startOver = screen.getByText("Start over");
    startOver.focus();
    fireEvent.keyDown(startOver, { key: "Enter" });
    fireEvent.click(startOver, { detail: 0 });
    const form = await screen.findByTestId("login-form");
    await act(async () => {});
    // Not its filled-in fields, where Enter would send the sign-in just given up.
    expect(document.activeElement).toBe(form);
    const sent = bridge.calls.length;
    fireEvent.keyDown(form, { key: "Enter" });
    await act(async () => {});
    expect(bridge.calls.length).toBe(sent);
  });

  it("Start over returns to the sign-in form without sending anything", async () => {
    bridge.handle("auth_login", () => ({ kind: "needs2fa", pending_token: "tok" }));
    renderPage(<LoginPage />, "/login");
    fillAndSubmit("ayla", "pw");
    await screen.findByTestId("code-form");
    const sent = bridge.calls.length;
    fireEvent.click(screen.getByText("Start over"));
    await screen.findByTestId("login-form");
    expect(bridge.calls.length).toBe(sent);
    expect((screen.getByLabelText("Username") as HTMLInputElement).value).toBe("ayla");
    expect(useAuthStore.getState().pendingToken).toBeNull();
  });

  it.each([
    ["the code check signs in", "code", true],
    ["the code check fails", "code", false],
    ["the account request that finishes the sign-in answers", "me", true],
  ])("Start over drops a second-factor reply that lands after it: %s", async (_when, late, succeeds) => {
    const code = deferred<{ kind: "ok"; username: string }>();
    const me = deferred<{ username: string }>();
    bridge.handle("auth_login", () => ({ kind: "needs2fa", pending_token: "tok" }));
    bridge.handle("auth_login_2fa", () => (late === "code" ? code.promise : { kind: "ok", username: "ayla" }));
    bridge.handle("cms_fetch", () => me.promise);
    bridge.handle("auth_logout", () => null);
    renderPage(<LoginPage />, "/login");
    fillAndSubmit("ayla", "pw");
    fireEvent.change(await screen.findByLabelText("Authenticator code"), { target: { value: "123456" } });
    fireEvent.submit(screen.getByTestId("code-form"));
    await waitFor(() => expect(bridge.callNames()).toContain(late === "code" ? "auth_login_2fa" : "cms_fetch"));
    fireEvent.click(screen.getByText("Start over"));
    await screen.findByTestId("login-form");
    // A check that has already signed in (its account still being fetched) is signed out at once.
    expect(bridge.callNames().filter((c) => c === "auth_logout")).toEqual(late === "me" ? ["auth_logout"] : []);

    await act(async () => {
      if (late === "me") me.resolve({ username: "ayla" });
      else if (succeeds) code.resolve({ kind: "ok", username: "ayla" });
      else code.reject("2FA code required or invalid");
    });
    await act(async () => {});
    expect(screen.getByTestId("location").textContent).toBe("/login");
    expect(useAuthStore.getState()).toMatchObject({ username: "", pendingToken: null, displayName: null });
    expect(screen.getByTestId("login-form")).toBeTruthy();
    expect(screen.queryByTestId("login-error")).toBeNull();
    expect(screen.getByRole("button", { name: "Sign in" })).toBeTruthy();
    // A check that signed in has stored its session natively: that session is ended, not kept.
    expect(bridge.callNames().filter((c) => c === "auth_logout")).toEqual(succeeds ? ["auth_logout"] : []);
  });

  // The calls in order: the given-up check's session is signed out once, before the new sign-in
  // when the check had signed in by then; one refused natively kept nothing and needs none.
  it.each([
    ["signs in before the new sign-in is sent", "ok", ["auth_login", "auth_login_2fa", "auth_login", "auth_logout"]],
    [
      "lands after the new sign-in was sent (refused natively)",
      "refused",
      ["auth_login", "auth_login_2fa", "auth_login"],
    ],
    [
      "signed in and is fetching its account",
      "me",
      ["auth_login", "auth_login_2fa", "cms_fetch", "auth_logout", "auth_login"],
    ],
  ])("a sign-in after Start over goes out at once: the given-up code check %s", async (_when, late, calls) => {
    const check = deferred<{ kind: "ok"; username: string }>();
    const bramsAccount = deferred<{ username: string }>();
    const aylasSignIn = deferred<{ kind: "ok"; username: string }>();
    bridge.handle("auth_login", (args) =>
      args.username === "bram" ? { kind: "needs2fa", pending_token: "tok" } : aylasSignIn.promise,
    );
    bridge.handle("auth_login_2fa", () => (late === "me" ? { kind: "ok", username: "bram" } : check.promise));
    let accounts = 0;
    bridge.handle("cms_fetch", () => (late === "me" && accounts++ === 0 ? bramsAccount.promise : { username: "ayla" }));
    bridge.handle("auth_logout", () => null);
    renderPage(<LoginPage />, "/login");
    fillAndSubmit("bram", "pw");
    fireEvent.change(await screen.findByLabelText("Authenticator code"), { target: { value: "246810" } });
    fireEvent.submit(screen.getByTestId("code-form"));
    await waitFor(() => expect(bridge.callNames()).toContain(late === "me" ? "cms_fetch" : "auth_login_2fa"));
    fireEvent.click(screen.getByText("Start over"));
    fillAndSubmit("ayla", "pw");
    await waitFor(() => expect(bridge.callNames().filter((c) => c === "auth_login")).toHaveLength(2));

    await act(async () => {
      if (late === "ok") check.resolve({ kind: "ok", username: "bram" });
      else if (late === "refused") check.reject("a newer sign-in replaced this one");
      else bramsAccount.resolve({ username: "bram" });
    });
    await act(async () => aylasSignIn.resolve({ kind: "ok", username: "ayla" }));
    await waitFor(() => expect(screen.getByTestId("location").textContent).toBe("/home"));
    expect(useAuthStore.getState()).toMatchObject({ username: "ayla", pendingToken: null });
    expect(bridge.callNames()).toEqual([...calls, "cms_fetch"]);
  });

  it("a 401 to the account request that finishes a second-factor sign-in still signs in under its name", async () => {
    bridge.handle("auth_login", () => ({ kind: "needs2fa", pending_token: "tok" }));
    bridge.handle("auth_login_2fa", () => ({ kind: "ok", username: "ayla" }));
    bridge.handle("cms_fetch", () => Promise.reject("CMS returned 401: {}"));
    renderPage(<LoginPage />, "/login");
    fillAndSubmit("ayla", "pw");
    fireEvent.change(await screen.findByLabelText("Authenticator code"), { target: { value: "123456" } });
    fireEvent.submit(screen.getByTestId("code-form"));
    await waitFor(() => expect(screen.getByTestId("location").textContent).toBe("/home"));
    expect(useAuthStore.getState()).toMatchObject({ username: "ayla", pendingToken: null });
  });

  it("shows an unexpected second-factor answer", async () => {
    useAuthStore.getState().setPending("tok", "ayla");
    bridge.handle("auth_login_2fa", () => ({ kind: "needs2fa", pending_token: "again" }));
    renderPage(<LoginPage />, "/login");
    fireEvent.change(screen.getByLabelText("Authenticator code"), { target: { value: "000000" } });
    fireEvent.submit(screen.getByTestId("code-form"));
    expect((await screen.findByTestId("login-error")).textContent).toContain("Unexpected 2FA response.");
  });

  it.each([
    ["invalid credentials", "invalid credentials", false],
    ["Error: invalid credentials", "invalid credentials", false],
    ["2FA code required or invalid", "2FA code required or invalid", false],
    ["couldn't reach CMS: connection refused", "couldn't reach CMS: connection refused", true],
    ["Unreachable host", "Unreachable host", true],
  ])("failure %j shows %j (hint: %s)", async (text, shown, hint) => {
    bridge.handle("auth_login", () => Promise.reject(text));
    renderPage(<LoginPage />, "/login");
    fillAndSubmit("ayla", "pw");
    const box = await screen.findByTestId("login-error");
    expect(box.textContent).toContain("Login failed");
    expect(box.querySelector(".font-mono")?.textContent).toBe(shown);
    expect(screen.queryByTestId("reach-hint") !== null).toBe(hint);
    expect(isOff(screen.getByRole("button", { name: "Sign in" }))).toBe(false);
  });

  it("lets the browser refuse an empty username or password before anything is sent", () => {
    renderPage(<LoginPage />, "/login");
    const user = screen.getByLabelText("Username") as HTMLInputElement;
    const pass = screen.getByLabelText("Password") as HTMLInputElement;
    expect(user.required).toBe(true);
    expect(pass.required).toBe(true);
    expect(pass.type).toBe("password");
    expect((screen.getByTestId("login-form") as HTMLFormElement).checkValidity()).toBe(false);
    fireEvent.change(user, { target: { value: "ayla" } });
    fireEvent.change(pass, { target: { value: "pw" } });
    expect((screen.getByTestId("login-form") as HTMLFormElement).checkValidity()).toBe(true);
  });

  it.each([
    ["12345", false],
    ["1234a6", false],
    ["123456", true],
  ])("the code form accepts %j: %s", (code, valid) => {
    useAuthStore.getState().setPending("session", "ayla");
    renderPage(<LoginPage />, "/login");
    const field = screen.getByLabelText("Authenticator code") as HTMLInputElement;
    expect(field.required).toBe(true);
    fireEvent.change(field, { target: { value: code } });
    expect((screen.getByTestId("code-form") as HTMLFormElement).checkValidity()).toBe(valid);
  });

  it("reads the button as busy while the request runs", async () => {
    const pending = deferred<never>();
    bridge.handle("auth_login", () => pending.promise);
    renderPage(<LoginPage />, "/login");
    fillAndSubmit("ayla", "pw");
    const busy = await screen.findByRole("button", { name: "Signing in…" });
    expect(isOff(busy)).toBe(true);
    await act(async () => pending.reject("invalid credentials"));
    await screen.findByRole("button", { name: "Sign in" });
  });

  it.each([
    ["another account", "bram", false],
    ["another account", "bram", true],
    ["the same account again", "ayla", false],
    ["the same account again", "ayla", true],
  ])(
    "%s (%s) signing in over an administrator's session starts without the flag (second factor: %s)",
    async (_n, name, secondFactor) => {
      useAuthStore.getState().setAuthed({ username: "ayla" });
      useAuthStore.getState().setAdmin(true);
      bridge.handle("auth_login", () =>
        secondFactor ? { kind: "needs2fa", pending_token: "tok" } : { kind: "ok", username: name },
      );
      bridge.handle("auth_login_2fa", () => ({ kind: "ok", username: name }));
      bridge.handle("cms_fetch", () => ({ username: name }));
      renderPage(<LoginPage />, "/login");
      fillAndSubmit(name, "pw");
      if (secondFactor) {
        fireEvent.change(await screen.findByLabelText("Authenticator code"), { target: { value: "246810" } });
        // The flag is gone as soon as another sign-in begins, not only once it ends.
        expect(useAuthStore.getState()).toMatchObject({ username: name, pendingToken: "tok", isAdmin: false });
        fireEvent.submit(screen.getByTestId("code-form"));
      }
      await waitFor(() => expect(screen.getByTestId("location").textContent).toBe("/home"));
      expect(useAuthStore.getState()).toMatchObject({ username: name, pendingToken: null, isAdmin: false });
    },
  );
});

describe("stripErrorPrefix", () => {
  it.each([
    ["Error: boom", "boom"],
    ["Error:   boom", "boom"],
    ["Error:boom", "boom"],
    ["bad Error: here", "bad Error: here"],
    ["plain", "plain"],
  ])("%j → %j", (input, output) => {
    expect(stripErrorPrefix(input)).toBe(output);
  });

  it("turns an Error object into its message", () => {
    expect(stripErrorPrefix(new Error("x"))).toBe("x");
  });
});

describe("LoginPage with an account reply of the wrong shape", () => {
  it.each([
    ["a text", "oops"],
    ["a number", 42],
    ["an empty record", {}],
    ["a list", []],
  ])("%s shows the reason on the sign-in page and drops the new session", async (_n, reply) => {
    bridge.handle("auth_login", () => ({ kind: "ok", username: "ayla" }));
    bridge.handle("cms_fetch", () => reply as never);
    bridge.handle("auth_logout", () => null as never);
    renderPage(<LoginPage />, "/login");
    fillAndSubmit("ayla", "pw");
    expect((await screen.findByTestId("login-error")).textContent).toContain(
      "The web site's account reply (/launcher_api/me) names no account.",
    );
    expect(screen.getByTestId("location").textContent).toBe("/login");
    expect(useAuthStore.getState().username).toBeNull();
    expect(bridge.callNames()).toEqual(["auth_login", "cms_fetch", "auth_logout"]);
  });
});
