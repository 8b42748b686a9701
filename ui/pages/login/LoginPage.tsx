import { useEffect, useRef, useState, type FormEvent } from "react";
import { useNavigate } from "react-router-dom";
import { authLogin, authLogin2fa, authLogout, cmsApi, CmsReplyError } from "../../api/cms";
import { appConfig } from "../../config";
import { useTranslate } from "../../i18n/useTranslate";
import { ActionButton } from "../common/ActionButton";
import { landing, moveFocus, useFocusRegion } from "../common/focusRule";
import { overlayOpen, useOverlayOpen } from "../common/Overlay";
import { useAuthStore, type SignedInAccount } from "../../stores/auth";
import { stripErrorPrefix } from "./stripErrorPrefix";

/** Where a developer's mock web API listens, named in the hint when the site cannot be reached. */
const MOCK_API_ADDRESS = "http://127.0.0.1:8787";
const MOCK_API_COMMAND = "node server.mjs --port 8787";

export default function LoginPage() {
  const t = useTranslate();
  const navigate = useNavigate();
  const pendingToken = useAuthStore((s) => s.pendingToken);
  const pendingUser = useAuthStore((s) => s.username);
  // A sign-out that brought the player here and could not forget the remembered session.
  const signOutFailure = useAuthStore((s) => s.signOutFailure);
  const [username, setUsername] = useState(() => useAuthStore.getState().username ?? "");
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const [remember, setRemember] = useState(true);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const userField = useRef<HTMLInputElement>(null);
  const codeField = useRef<HTMLInputElement>(null);
  const passwordField = useRef<HTMLInputElement>(null);
  const submitButton = useRef<HTMLButtonElement>(null);
  const showCodeForm = typeof pendingToken === "string" && pendingToken !== "";

  // The form's first field takes the keyboard when the form shows, or once an overlay over the
  // page (the first start's language picker) has gone; the sign-in form that Start over brought
  // back takes it itself (see below).
  const covered = useOverlayOpen();
  const formField = () => (showCodeForm ? codeField : userField).current;
  const startedOver = useRef(false);
  const signInForm = () => landing(page.current?.querySelector<HTMLElement>("[data-testid=login-form]"));
  useEffect(() => {
    const target = startedOver.current && !showCodeForm ? signInForm() : formField();
    startedOver.current = false;
    if (target && !overlayOpen()) moveFocus(target);
  }, [showCodeForm, covered]);

  // The form's first field is where a page change lands (a sign-out). The submit button keeps the
  // focus while its request is out (pending); the code form that takes the sign-in form's place (a
  // sign-in that needs a code) hands it to the code field. Start over goes with its form: the
  // focus goes to the sign-in form itself, which no key presses (Enter in its filled-in fields
  // would send the sign-in the player just gave up).
  const page = useRef<HTMLDivElement>(null);
  useFocusRegion(page, {
    page: true,
    first: formField,
    next: (pressed) => (pressed.getAttribute("data-testid") === "start-over" ? signInForm() : undefined),
  });
  // A failure hands the focus from the submit button, where it waited, to the field to type again
  // (the code, else the password); a focus the player moved meanwhile stays.
  useEffect(() => {
    const field = (showCodeForm ? codeField : passwordField).current;
    if (error !== null && field && document.activeElement === submitButton.current) moveFocus(field);
  }, [error]);

  // Counts the second-factor sign-ins given up with Start over: a reply that lands afterwards
  // answers a sign-in the player left, and neither signs in nor shows an error on the form. A new
  // sign-in goes out at once: a code check that lands after it was sent keeps nothing natively and
  // ends its own session there.
  const givenUp = useRef(0);
  // The code check (its count of Start overs) that has signed in and is still fetching its account:
  // its session is stored, so Start over signs it out at once, before a new sign-in can be sent
  // and stored (a sign-out sent later would end the new session).
  const finishing = useRef<number | null>(null);

  const finish = async (name: string, stillOn: () => boolean = () => true) => {
    let info: SignedInAccount;
    try {
      info = await cmsApi.me();
    } catch (err) {
      // A reply that names no account is no failed request but a site that answers wrongly:
      // going on with a guessed account would hide it (and the next start's session check would
      // send the player back here without a word), so the sign-in fails with that text and the
      // half-made session is dropped.
      if (err instanceof CmsReplyError) {
        if (!stillOn()) return;
        await authLogout().catch(() => undefined);
        throw err;
      }
      info = { username: name };
    }
    if (!stillOn()) return;
    useAuthStore.getState().setAuthed(info);
    navigate("/home", { replace: true });
  };

  const signIn = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError(null);
    useAuthStore.getState().setSignOutFailure(null);
    try {
      const trimmed = username.trim();
      const result = await authLogin(trimmed, password, remember);
      if (result.kind === "needs2fa") {
        useAuthStore.getState().setPending(result.pendingToken, trimmed);
      } else {
        await finish(result.username);
      }
    } catch (err) {
      setError(stripErrorPrefix(err));
    } finally {
      setBusy(false);
    }
  };

  const verify = async (e: FormEvent) => {
    e.preventDefault();
    const token = useAuthStore.getState().pendingToken;
    if (!token) return;
    setBusy(true);
    setError(null);
    const asked = givenUp.current;
    const stillOn = () => givenUp.current === asked;
    try {
      const name = useAuthStore.getState().username ?? username.trim();
      const result = await authLogin2fa(token, code.trim(), name, remember);
      if (result.kind === "ok" && stillOn()) {
        finishing.current = asked;
        await finish(result.username, stillOn);
      } else if (result.kind === "ok") {
        // A check given up after it was sent, answered before any new sign-in was, still signed
        // in natively, and its cookie outlives the page ("Stay signed in" keeps it across starts):
        // end that session, or the next start opens the account the player left.
        await authLogout().catch(() => undefined);
      } else if (stillOn()) {
        setError("Unexpected 2FA response.");
      }
    } catch (err) {
      if (stillOn()) setError(stripErrorPrefix(err));
    } finally {
      if (finishing.current === asked) finishing.current = null;
      if (stillOn()) setBusy(false);
    }
  };

  const startOver = () => {
    startedOver.current = true;
    if (finishing.current === givenUp.current) void authLogout().catch(() => undefined);
    givenUp.current++;
    useAuthStore.getState().setPending(null, "");
    setCode("");
    setBusy(false);
  };

  return (
    <div ref={page} className="flex min-h-full items-center justify-center p-6" data-testid="login-page">
      <div className="w-full max-w-sm">
        <div className="mb-8 flex flex-col items-center text-center">
          {/* Decoded before it is first drawn: with compositing, the repaint that a decode finished
              later asks for covers only the picture's box, so the glow outside it would stay as
              drawn without the picture (cut off square) until the window is resized. */}
          <img
            src="/logo.png"
            alt="Brisvale"
            decoding="sync"
            className="h-28 w-28 drop-shadow-[0_0_24px_rgba(232,176,32,0.45)]"
          />
          <p className="mt-4 text-sm uppercase tracking-[0.3em] text-neutral-400">Sign in to continue</p>
        </div>

        <div className="rounded-2xl border border-amber-900/50 bg-stone-950/80 p-7 shadow-[0_24px_80px_rgba(0,0,0,0.6)] backdrop-blur">
          {signOutFailure !== null && (
            <div
              role="alert"
              className="mb-5 rounded-lg border border-red-800/70 bg-red-950/60 p-3"
              data-testid="sign-out-failure"
            >
              <div className="text-sm font-semibold text-red-300">{t("login.signOutFailed")}</div>
              <div className="mt-1 break-words font-mono text-xs text-red-200">{signOutFailure}</div>
            </div>
          )}
          {/* Keyed apart: React would otherwise reuse one form's elements for the other, and the
              Start over button, turned into the sign-in form's submit button while its click is
              still being handled, would send the sign-in form at once. */}
          {showCodeForm ? (
            <form key="code" onSubmit={verify} className="flex flex-col gap-4" data-testid="code-form">
              <p className="text-sm text-neutral-300">
                Two-factor required for <span className="font-mono text-amber-300">{pendingUser}</span>.
              </p>
              <label className="flex flex-col gap-1.5 text-xs font-semibold uppercase tracking-[0.15em] text-neutral-500">
                {t("login.code2fa")}
                <input
                  ref={codeField}
                  name="code"
                  value={code}
                  onChange={(e) => setCode(e.target.value)}
                  inputMode="numeric"
                  autoComplete="one-time-code"
                  maxLength={6}
                  pattern="[0-9]{6}"
                  required
                  className="field text-center font-mono text-2xl tracking-[0.5em]"
                />
              </label>
              <ActionButton ref={submitButton} type="submit" className="btn-primary w-full" pending={busy}>
                {busy ? t("login.checking2fa") : t("login.verify2fa")}
              </ActionButton>
              <ActionButton className="btn-ghost w-full" onPress={startOver} data-testid="start-over">
                Start over
              </ActionButton>
            </form>
          ) : (
            <form
              key="sign-in"
              onSubmit={signIn}
              aria-label={t("login.submit")}
              className="flex flex-col gap-4"
              data-testid="login-form"
            >
              <label className="flex flex-col gap-1.5 text-xs font-semibold uppercase tracking-[0.15em] text-neutral-500">
                {t("login.username")}
                <input
                  ref={userField}
                  name="username"
                  value={username}
                  onChange={(e) => setUsername(e.target.value)}
                  autoComplete="username"
                  required
                  className="field"
                />
              </label>
              <label className="flex flex-col gap-1.5 text-xs font-semibold uppercase tracking-[0.15em] text-neutral-500">
                {t("login.password")}
                <input
                  ref={passwordField}
                  name="password"
                  type="password"
                  value={password}
                  onChange={(e) => setPassword(e.target.value)}
                  autoComplete="current-password"
                  required
                  className="field"
                />
              </label>
              <label className="flex items-center gap-2 text-sm text-neutral-300">
                <input
                  type="checkbox"
                  checked={remember}
                  onChange={(e) => setRemember(e.target.checked)}
                  className="h-4 w-4 accent-amber-500"
                />
                {t("login.remember")}
              </label>
              <ActionButton ref={submitButton} type="submit" className="btn-primary w-full" pending={busy}>
                {busy ? t("login.signing") : t("login.submit")}
              </ActionButton>
            </form>
          )}

          {error !== null && (
            <div
              role="alert"
              className="mt-5 rounded-lg border border-red-800/70 bg-red-950/60 p-3"
              data-testid="login-error"
            >
              <div className="text-sm font-semibold text-red-300">Login failed</div>
              <div className="mt-1 break-words font-mono text-xs text-red-200">{error}</div>
              {error.toLowerCase().includes("reach") && (
                <div className="mt-2 text-xs text-neutral-400" data-testid="reach-hint">
                  The CMS at{" "}
                  <span className="font-mono">{appConfig.mode === "test" ? appConfig.cmsBase : MOCK_API_ADDRESS}</span>{" "}
                  isn't responding. Start <span className="font-mono">{MOCK_API_COMMAND}</span> in{" "}
                  <span className="font-mono">mock-server/</span>.
                </div>
              )}
            </div>
          )}
        </div>
      </div>
    </div>
  );
}
