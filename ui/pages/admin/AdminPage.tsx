import { useEffect, useMemo, useRef, useState } from "react";
import { Navigate } from "react-router-dom";
import { cmsApi } from "../../api/cms";
import type { AdminSettingsReply } from "../../api/cmsTypes";
import { ActionButton } from "../common/ActionButton";
import { landing, useFocusRegion } from "../common/focusRule";
import { useLoad } from "../common/usePageLoad";
import { groupAdminSettings, isDirty, shownValue, type AdminSetting } from "./adminSettings";
import { entriesWith } from "../common/entriesWith";

// The administration page's texts are fixed English on purpose.

export const SAVED_MARK_MS = 1_500;

type SettingEntry = AdminSettingsReply["settings"][number];

/**
 * The settings as the page keeps them: every field a text, an absent one empty. A setting without
 * a key could be neither told apart nor saved, so it is left out.
 */
function toSettings(entries: readonly SettingEntry[]): AdminSetting[] {
  return entriesWith(entries, "key").map((r) => ({
    key: r.key,
    value: r.value ?? "",
    type: r.type ?? "",
    label: r.label ?? "",
    description: r.description ?? "",
    category: r.category ?? "",
  }));
}

/** Global launcher and site settings, edited by an administrator of the web site. */
export default function AdminPage() {
  const [isAdmin, setIsAdmin] = useState<boolean | null>(null);
  const [settings, setSettings] = useState<AdminSetting[]>([]);
  const [pending, setPending] = useState<ReadonlyMap<string, string>>(new Map());
  const [savingKey, setSavingKey] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [justSaved, setJustSaved] = useState<string | null>(null);
  const timers = useRef<number[]>([]);

  // A setting's Save keeps the focus while its save runs and once it is saved ("Saved ✓", off
  // until the next edit). Revert goes with the edit: the focus goes to the setting's row, which no
  // key presses (a second Space on the setting's box would edit it again).
  const page = useRef<HTMLDivElement>(null);
  useFocusRegion(page, {
    next: (pressed) => {
      const key = /^admin-revert-(.*)$/s.exec(pressed.getAttribute("data-testid") ?? "")?.[1];
      if (key === undefined) return undefined;
      const rows = page.current?.querySelectorAll<HTMLElement>("[data-entry]") ?? [];
      return landing([...rows].find((row) => row.getAttribute("data-entry") === key));
    },
  });

  useLoad(
    () => {
      console.log("[admin] check adminMe");
      return cmsApi.adminMe();
    },
    (reply) => {
      console.log("[admin] adminMe ->", reply);
      setIsAdmin(reply.isAdmin);
    },
    (failure) => {
      console.error("[admin] adminMe failed", failure);
      setIsAdmin(false);
    },
  );

  useEffect(
    () => () => {
      for (const id of timers.current) window.clearTimeout(id);
    },
    [],
  );

  useLoad(
    () => {
      if (isAdmin !== true) return undefined;
      console.log("[admin] fetching settings");
      return cmsApi.adminSettings();
    },
    (reply) => {
      const list = toSettings(reply.settings);
      console.log(`[admin] got ${list.length} settings`);
      setSettings(list);
    },
    (failure) => {
      console.error("[admin] settings fetch failed", failure);
      setError(String(failure));
    },
    [isAdmin],
  );

  const groups = useMemo(() => groupAdminSettings(settings), [settings]);

  if (isAdmin === null) return <div className="p-6 text-sm text-neutral-500">Checking…</div>;
  if (!isAdmin) return <Navigate to="/home" replace />;

  const edit = (key: string, value: string) => {
    setPending((p) => new Map(p).set(key, value));
  };

  const revert = (key: string) => {
    setPending((p) => {
      const next = new Map(p);
      next.delete(key);
      return next;
    });
  };

  const save = async (setting: AdminSetting) => {
    const value = pending.get(setting.key);
    if (value === undefined) return;
    setSavingKey(setting.key);
    setError(null);
    try {
      await cmsApi.adminSetSetting(setting.key, value);
      setSettings((list) => list.map((s) => (s.key === setting.key ? { ...s, value } : s)));
      // Text typed while the save ran is newer than what was saved: it stays a pending edit.
      setPending((p) => {
        if (p.get(setting.key) !== value) return p;
        const next = new Map(p);
        next.delete(setting.key);
        return next;
      });
      setJustSaved(setting.key);
      timers.current.push(window.setTimeout(() => setJustSaved(null), SAVED_MARK_MS));
    } catch (failure) {
      setError(String(failure));
    } finally {
      setSavingKey(null);
    }
  };

  const editor = (setting: AdminSetting) => {
    const value = shownValue(setting, pending);
    if (setting.type === "boolean") {
      return (
        <label className="flex items-center gap-2 text-sm text-neutral-300">
          <input
            type="checkbox"
            className="accent-amber-500"
            checked={value === "1"}
            data-testid={`admin-edit-${setting.key}`}
            onChange={(e) => {
              const next = e.target.checked ? "1" : "0";
              console.log(`[admin] edit bool ${setting.key} -> ${next}`);
              edit(setting.key, next);
            }}
          />
          {value === "1" ? "Enabled" : "Disabled"}
        </label>
      );
    }
    if (setting.type === "html") {
      return (
        <textarea
          rows={4}
          className="field w-full font-mono text-xs"
          value={value}
          data-testid={`admin-edit-${setting.key}`}
          onChange={(e) => {
            console.log(`[admin] edit html ${setting.key} (${e.target.value.length} chars)`);
            edit(setting.key, e.target.value);
          }}
        />
      );
    }
    return (
      <input
        type="text"
        inputMode={setting.type === "number" ? "numeric" : undefined}
        className="field w-full font-mono"
        value={value}
        data-testid={`admin-edit-${setting.key}`}
        onChange={(e) => {
          console.log(`[admin] edit str ${setting.key} -> ${JSON.stringify(e.target.value)}`);
          edit(setting.key, e.target.value);
        }}
      />
    );
  };

  return (
    <div ref={page} className="mx-auto flex max-w-[56rem] flex-col gap-5" data-testid="admin-page">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h1 className="font-display text-3xl font-semibold text-amber-100">Admin</h1>
          <p className="text-sm text-neutral-400">Global launcher + site settings. Every launcher reads these live.</p>
        </div>
        <span className="rounded-full bg-amber-500/20 px-3 py-1 text-xs font-semibold text-amber-300">Admin</span>
      </div>

      {error && (
        <div
          className="rounded-xl border border-red-700/60 bg-red-900/30 p-3 text-sm text-red-300"
          data-testid="admin-error"
        >
          {error}
        </div>
      )}

      {groups.map((group) => (
        <section key={group.category} className="panel" data-testid="admin-group" data-category={group.category}>
          <h2 className="mb-3 text-xs font-semibold uppercase tracking-[0.2em] text-amber-400">{group.category}</h2>
          <div className="flex flex-col gap-4">
            {group.settings.map((setting) => {
              const dirty = isDirty(setting, pending);
              const saving = savingKey === setting.key;
              return (
                <div
                  key={setting.key}
                  className="flex flex-col gap-3 md:grid md:grid-cols-[1fr_2fr_auto] md:items-start"
                  data-testid={`admin-row-${setting.key}`}
                  data-entry={setting.key}
                >
                  <div className="min-w-0">
                    <div className="font-semibold text-neutral-100" data-testid="admin-title">
                      {setting.label || setting.key}
                    </div>
                    <div className="font-mono text-xs text-neutral-500">{setting.key}</div>
                    {setting.description && <p className="mt-1 text-xs text-neutral-400">{setting.description}</p>}
                  </div>
                  <div>{editor(setting)}</div>
                  <div className="flex gap-2">
                    <ActionButton
                      className="btn-primary"
                      disabled={!dirty}
                      pending={saving}
                      data-testid={`admin-save-${setting.key}`}
                      onPress={() => save(setting)}
                    >
                      {saving ? "…" : justSaved === setting.key ? "Saved ✓" : "Save"}
                    </ActionButton>
                    {dirty && (
                      <ActionButton
                        className="btn-secondary"
                        data-testid={`admin-revert-${setting.key}`}
                        onPress={() => revert(setting.key)}
                      >
                        Revert
                      </ActionButton>
                    )}
                  </div>
                </div>
              );
            })}
          </div>
        </section>
      ))}
    </div>
  );
}
