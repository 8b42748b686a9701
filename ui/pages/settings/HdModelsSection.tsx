import { useState } from "react";
import { readWodHdStatus, wodHdSetEnabled } from "../../api/launcher";
import type { WodHdStatus } from "../../api/types";
import { useTranslate } from "../../i18n/useTranslate";
import { useLauncherSettings } from "../../stores/launcherSettings";
import { useIsShown } from "../common/useLiveEffect";
import { ActionButton } from "../common/ActionButton";
import { useLoad } from "../common/usePageLoad";
import { DescribedSection } from "./SettingsSection";

const STATUS_KEY: Record<WodHdStatus, string> = {
  enabled: "settings.wodHd.statusEnabled",
  missing: "settings.wodHd.statusMissing",
  disabled: "settings.wodHd.statusDisabled",
};

/** The switch of the high-definition character models; drawn only while an install folder is set. */
export function HdModelsSection() {
  const t = useTranslate();
  const installDir = useLauncherSettings((s) => s.installDir);
  const [status, setStatus] = useState<WodHdStatus | null>(null);
  const [applying, setApplying] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const isShown = useIsShown();

  // An answer for a folder that is no longer the current one, or after the section has gone, is
  // dropped. The earlier folder's status and error stay until the new answer arrives.
  useLoad(
    () => (installDir ? readWodHdStatus(installDir) : Promise.resolve(null)),
    setStatus,
    (failure) => setError(String(failure)),
    [installDir],
  );

  if (!installDir) return null;

  const toggle = async () => {
    if (!installDir || applying) return;
    const folder = installDir;
    const enabled = status !== "enabled";
    // Like the status read: an answer for a folder that is no longer the chosen one says nothing
    // about the folder shown now.
    const stillShown = () => isShown() && useLauncherSettings.getState().installDir === folder;
    setApplying(true);
    setError(null);
    try {
      const next = await wodHdSetEnabled(folder, enabled);
      if (stillShown()) setStatus(next);
    } catch (failure) {
      if (stillShown()) setError(String(failure));
    } finally {
      if (isShown()) setApplying(false);
    }
  };

  const label = applying
    ? t("settings.wodHd.applying")
    : status === "enabled"
      ? t("settings.wodHd.disable")
      : t("settings.wodHd.enable");

  return (
    <DescribedSection
      heading={t("settings.wodHd.heading")}
      description={t("settings.wodHd.description")}
      testId="hd-section"
    >
      <div className="flex items-center gap-4">
        <ActionButton
          className={status === "enabled" ? "btn-on" : "btn-secondary"}
          pending={applying}
          disabled={status === null}
          data-testid="hd-toggle"
          data-status={status ?? ""}
          onPress={toggle}
        >
          {label}
        </ActionButton>
        <span className="text-sm text-neutral-400" data-testid="hd-status">
          {status ? t(STATUS_KEY[status]) : ""}
        </span>
      </div>
      {error && (
        <p className="mt-2 text-sm text-red-400" data-testid="hd-error">
          {error}
        </p>
      )}
    </DescribedSection>
  );
}
