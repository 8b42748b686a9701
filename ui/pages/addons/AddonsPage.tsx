import { useState } from "react";
import { cmsApi } from "../../api/cms";
import type { AddonsReply } from "../../api/cmsTypes";
import { addonListDisabled, addonSetEnabled } from "../../api/launcher";
import { useTranslate } from "../../i18n/useTranslate";
import { useLauncherSettings } from "../../stores/launcherSettings";
import { useLoad } from "../common/usePageLoad";
import { ActionButton } from "../common/ActionButton";
import { entriesWith, type With } from "../common/entriesWith";

type AddonEntry = AddonsReply["addons"][number];

/** An add-on the page can switch: one the site sent with its folder name. */
export type ManagedAddon = With<AddonEntry, "id">;

function withId(set: ReadonlySet<string>, id: string, present: boolean): Set<string> {
  const next = new Set(set);
  if (present) next.add(id);
  else next.delete(id);
  return next;
}

/** The add-ons the server manages, each switched on or off by renaming its .toc files. */
export default function AddonsPage() {
  const t = useTranslate();
  const installDir = useLauncherSettings((s) => s.installDir);
  const [addons, setAddons] = useState<ManagedAddon[]>([]);
  const [disabled, setDisabled] = useState<ReadonlySet<string>>(new Set());
  const [toggling, setToggling] = useState<ReadonlySet<string>>(new Set());
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);

  useLoad(
    cmsApi.addons,
    (reply) => setAddons(entriesWith(reply.addons, "id")),
    (failure) => setError(String(failure)),
  );

  useLoad(
    () => (installDir ? addonListDisabled(installDir) : undefined),
    (ids) => setDisabled(new Set(Array.isArray(ids) ? ids : [])),
    () => setDisabled(new Set()),
    [installDir],
  );

  // Each outcome is merged into the sets as they are when it arrives, so toggles of different
  // add-ons that overlap never undo each other.
  const toggle = async (addon: ManagedAddon) => {
    setError(null);
    setNotice(null);
    setToggling((s) => withId(s, addon.id, true));
    const enable = disabled.has(addon.id);
    try {
      const result = await addonSetEnabled(installDir, addon.id, enable);
      const count = result?.filesRenamed ?? 0;
      setNotice(
        t(enable ? "addons.toggled.enabled" : "addons.toggled.disabled", { name: addon.name ?? addon.id, count }),
      );
      setDisabled((s) => withId(s, addon.id, !enable));
    } catch (failure) {
      setError(String(failure));
    } finally {
      setToggling((s) => withId(s, addon.id, false));
    }
  };

  return (
    <div className="mx-auto flex max-w-3xl flex-col gap-4" data-testid="addons-page">
      <h1 className="font-display text-3xl font-semibold text-amber-100">{t("addons.title")}</h1>
      {error && (
        <p className="text-sm text-red-400" data-testid="addons-error">
          {error}
        </p>
      )}
      {notice && (
        <p className="text-xs text-emerald-400" data-testid="addons-notice">
          {notice}
        </p>
      )}
      {!installDir && (
        <div
          className="rounded-xl border border-amber-600/60 bg-amber-500/10 p-4 text-sm text-amber-200"
          data-testid="addons-no-install"
        >
          {t("addons.noInstall")}
        </div>
      )}
      <ul className="flex flex-col gap-3">
        {addons.map((addon) => {
          const isDisabled = disabled.has(addon.id);
          const busy = toggling.has(addon.id);
          return (
            <li
              key={addon.id}
              className="panel flex items-start gap-4"
              data-testid={`addon-${addon.id}`}
              data-entry={addon.id}
            >
              <div className="min-w-0 flex-1">
                <div className="flex flex-wrap items-center gap-2">
                  <span className="font-bold text-neutral-100">{addon.name}</span>
                  <span className="rounded border border-neutral-600 px-1.5 py-0.5 text-[10px] uppercase tracking-wider text-neutral-400">
                    {addon.category}
                  </span>
                  <span className="text-xs text-neutral-500">v{addon.version}</span>
                  <span className="ml-auto rounded bg-amber-500/20 px-2 py-0.5 text-xs text-amber-300">
                    {t("addons.managed")}
                  </span>
                </div>
                <p className="mt-1 text-sm text-neutral-400">{addon.description}</p>
              </div>
              <ActionButton
                className={`min-w-[76px] ${isDisabled ? "btn-secondary" : "btn-primary"}`}
                pending={busy}
                disabled={!installDir}
                data-testid={`addon-toggle-${addon.id}`}
                onPress={() => toggle(addon)}
              >
                {busy ? "…" : isDisabled ? t("addons.enable") : t("addons.disable")}
              </ActionButton>
            </li>
          );
        })}
      </ul>
      <p className="text-xs text-neutral-500">{t("addons.note")}</p>
    </div>
  );
}
