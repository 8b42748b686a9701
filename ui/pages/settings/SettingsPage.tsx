import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router-dom";
import { cmsApi } from "../../api/cms";
import type { SessionsReply } from "../../api/cmsTypes";
import { pickFile, pickFolder, pickSavePath } from "../../api/facilities";
import { backupWtf, cacheClear, restoreWtf } from "../../api/launcher";
import { useTranslate } from "../../i18n/useTranslate";
import { useAuthStore } from "../../stores/auth";
import { useLauncherSettings, type CachePolicy } from "../../stores/launcherSettings";
import { formatBytes } from "../common/format";
import { ActionButton } from "../common/ActionButton";
import { useLoad } from "../common/usePageLoad";
import { useSignOut } from "../frame/AppLayout";
import { ClientLocaleSection } from "./ClientLocaleSection";
import { HdModelsSection } from "./HdModelsSection";
import { LanguageSection } from "./LanguageSection";
import { SettingsSection, choiceClass } from "./SettingsSection";
import { defaultBackupName, formatDateTime, parseLaunchArgs } from "./settingsText";

export type SessionRecord = SessionsReply["sessions"][number];

const CACHE_POLICIES: ReadonlyArray<{ value: CachePolicy; label: string; description: string }> = [
  { value: "on-launch", label: "settings.cachePolicy.onLaunch", description: "settings.cachePolicy.onLaunchDesc" },
  { value: "weekly", label: "settings.cachePolicy.weekly", description: "settings.cachePolicy.weeklyDesc" },
  {
    value: "manual-only",
    label: "settings.cachePolicy.manualOnly",
    description: "settings.cachePolicy.manualOnlyDesc",
  },
  { value: "off", label: "settings.cachePolicy.off", description: "settings.cachePolicy.offDesc" },
];

const ZIP_FILTERS = [{ name: "Zip", extensions: ["zip"] }];

export default function SettingsPage() {
  const t = useTranslate();
  const navigate = useNavigate();
  const signOut = useSignOut();
  const displayName = useAuthStore((s) => s.displayName);
  const username = useAuthStore((s) => s.username);
  const installDir = useLauncherSettings((s) => s.installDir);
  const cachePolicy = useLauncherSettings((s) => s.cachePolicy);
  const launchArgs = useLauncherSettings((s) => s.launchArgs);
  const setInstallDir = useLauncherSettings((s) => s.setInstallDir);
  const setCachePolicy = useLauncherSettings((s) => s.setCachePolicy);
  const setLaunchArgs = useLauncherSettings((s) => s.setLaunchArgs);

  const [status, setStatus] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [sessions, setSessions] = useState<SessionRecord[]>([]);
  const [launchText, setLaunchText] = useState(() => launchArgs.join(" "));

  useEffect(() => {
    setLaunchText(launchArgs.join(" "));
  }, [launchArgs]);

  // An action's message stands at the foot of the page, below the window's edge when the button
  // is high up: it is brought into view as it appears, so the press is seen to have done something.
  const statusLine = useRef<HTMLParagraphElement>(null);
  const errorLine = useRef<HTMLParagraphElement>(null);
  useEffect(() => {
    (errorLine.current ?? statusLine.current)?.scrollIntoView?.({ block: "nearest" });
  }, [status, error]);

  // A failed request leaves the history empty.
  useLoad(cmsApi.sessions, (reply) => setSessions(reply.sessions));

  const pickInstallFolder = async () => {
    try {
      const chosen = await pickFolder(t("settings.dialog.selectInstall"));
      if (chosen) setInstallDir(chosen);
    } catch (failure) {
      setError(String(failure));
    }
  };

  // The folder actions: the last message goes, a missing folder is asked for, a failure is shown.
  const onInstallDir = (action: (dir: string) => Promise<void>) => async () => {
    setStatus(null);
    setError(null);
    if (!installDir) {
      setError(t("settings.errors.pickFirst"));
      return;
    }
    try {
      await action(installDir);
    } catch (failure) {
      setError(String(failure));
    }
  };

  const clearCacheNow = onInstallDir(async (dir) => {
    const result = await cacheClear(dir);
    const dirs = result.dirsCleared.length > 0 ? result.dirsCleared.join(" + ") : t("settings.status.nothing");
    setStatus(
      t("settings.status.cleared", { files: result.filesRemoved, dirs, bytes: formatBytes(result.bytesFreed) }),
    );
  });

  const revokeAll = async () => {
    setError(null);
    try {
      await cmsApi.revokeAll();
    } catch (failure) {
      setError(String(failure));
      return;
    }
    // No native sign-out here: clearing the account starts the session gate's check, whose failing
    // account request removes the revoked cookie.
    useAuthStore.getState().clear();
    navigate("/login", { replace: true });
  };

  const backupNow = onInstallDir(async (dir) => {
    const outPath = await pickSavePath({
      title: t("settings.dialog.saveBackup"),
      defaultPath: defaultBackupName(),
      filters: ZIP_FILTERS,
    });
    if (!outPath) return;
    const result = await backupWtf(dir, outPath);
    setStatus(
      t("settings.status.backupOk", {
        files: result.filesZipped,
        bytes: formatBytes(result.bytesZipped),
        path: result.zipPath,
      }),
    );
  });

  const restoreNow = onInstallDir(async (dir) => {
    const zipPath = await pickFile({ title: t("settings.dialog.restoreBackup"), filters: ZIP_FILTERS });
    if (typeof zipPath !== "string") return;
    const count = await restoreWtf(dir, zipPath);
    setStatus(t("settings.status.restoreOk", { count }));
  });

  return (
    <div className="mx-auto flex max-w-3xl flex-col gap-5" data-testid="settings-page">
      <h1 className="font-display text-3xl font-semibold text-amber-100">{t("settings.title")}</h1>

      <section className="panel flex items-center justify-between gap-4" data-testid="account-block">
        <div>
          <div className="text-xs font-semibold uppercase tracking-[0.2em] text-neutral-500">
            {t("settings.account")}
          </div>
          <div className="mt-1 text-lg text-amber-100" data-testid="account-name">
            {displayName || username || "—"}
          </div>
        </div>
        <ActionButton className="btn-secondary" onPress={signOut} data-testid="settings-sign-out">
          {t("nav.signOut")}
        </ActionButton>
      </section>

      <LanguageSection />
      <ClientLocaleSection />
      {installDir && <HdModelsSection />}

      <SettingsSection title={t("settings.installFolder")} testId="install-folder-section">
        <div className="flex gap-3">
          <input
            readOnly
            value={installDir}
            placeholder={t("settings.noFolder")}
            className="field flex-1 font-mono"
            data-testid="install-folder"
          />
          <ActionButton className="btn-secondary" onPress={pickInstallFolder}>
            {t("settings.pickFolder")}
          </ActionButton>
        </div>
      </SettingsSection>

      <SettingsSection title={t("settings.cachePolicy.title")} testId="cache-policy-section">
        <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">
          {CACHE_POLICIES.map((option) => (
            <label
              key={option.value}
              className={`${choiceClass(cachePolicy === option.value)} cursor-pointer items-start`}
            >
              <input
                type="radio"
                name="cache-policy"
                value={option.value}
                checked={cachePolicy === option.value}
                onChange={() => setCachePolicy(option.value)}
                className="mt-1 accent-amber-500"
              />
              <span>
                <span className="block font-semibold">{t(option.label)}</span>
                <span className="block text-xs text-neutral-500">{t(option.description)}</span>
              </span>
            </label>
          ))}
        </div>
        <ActionButton className="btn-secondary mt-4" onPress={clearCacheNow}>
          {t("settings.cacheClearNow")}
        </ActionButton>
      </SettingsSection>

      <SettingsSection title={t("settings.launchOptions")} testId="launch-options-section">
        <input
          className="field w-full font-mono"
          placeholder="-windowed -console"
          aria-label={t("settings.launchOptions")}
          data-testid="launch-options"
          value={launchText}
          onChange={(e) => setLaunchText(e.target.value)}
          onBlur={() => setLaunchArgs(parseLaunchArgs(launchText))}
        />
        <p className="mt-2 text-xs text-neutral-500">{t("settings.launchOptionsHint")}</p>
      </SettingsSection>

      <SettingsSection title={t("settings.sessions.title")} testId="sessions-section">
        {sessions.length === 0 ? (
          <p className="text-sm text-neutral-500">{t("settings.sessions.none")}</p>
        ) : (
          <ul className="flex flex-col gap-2" data-testid="session-list">
            {sessions.map((session, index) => (
              <li
                key={session.id ?? index}
                className="flex items-start justify-between gap-4 rounded-lg bg-neutral-900/60 px-3 py-2"
              >
                <div className="min-w-0">
                  <div className="font-mono text-sm text-neutral-200">{session.ip}</div>
                  <div className="truncate text-xs text-neutral-500">{session.ua}</div>
                </div>
                <div className="shrink-0 text-xs text-neutral-400" data-testid="session-date">
                  {formatDateTime(session.createdAt)}
                </div>
              </li>
            ))}
          </ul>
        )}
        <ActionButton className="btn-secondary mt-4" onPress={revokeAll}>
          {t("settings.sessions.revokeAll")}
        </ActionButton>
      </SettingsSection>

      <SettingsSection title={t("settings.wtf.title")} testId="wtf-section">
        <div className="flex flex-wrap gap-3">
          <ActionButton className="btn-secondary" onPress={backupNow}>
            {t("settings.wtf.backup")}
          </ActionButton>
          <ActionButton className="btn-secondary" onPress={restoreNow}>
            {t("settings.wtf.restore")}
          </ActionButton>
        </div>
      </SettingsSection>

      {status && (
        <p ref={statusLine} className="text-sm text-emerald-400" data-testid="settings-status">
          {status}
        </p>
      )}
      {error && (
        <p ref={errorLine} className="text-sm text-red-400" data-testid="settings-error">
          {error}
        </p>
      )}
    </div>
  );
}
