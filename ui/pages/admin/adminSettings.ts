// The administration page's view of the settings: which are hidden, how they group, and when an
// edit counts as a change.

export interface AdminSetting {
  key: string;
  value: string;
  type: string;
  label: string;
  description: string;
  category: string;
}

/** Settings the page never shows, whatever the web API sends. */
export const hiddenAdminKeys: ReadonlySet<string> = new Set([
  "account_deletion_enabled",
  "max_accounts_per_email",
  "registration_enabled",
  "site_description",
  "donations_enabled",
  "discord_notifications_changelog",
  "discord_notifications_bugtracker",
]);

export interface AdminGroup {
  category: string;
  settings: AdminSetting[];
}

/**
 * Drops the hidden settings and groups the rest by category: groups in the webview's
 * locale-aware order of their names, settings in reply order within a group.
 */
export function groupAdminSettings(settings: readonly AdminSetting[]): AdminGroup[] {
  const groups = new Map<string, AdminSetting[]>();
  for (const setting of settings) {
    if (hiddenAdminKeys.has(setting.key)) continue;
    const list = groups.get(setting.category);
    if (list) list.push(setting);
    else groups.set(setting.category, [setting]);
  }
  return [...groups.entries()]
    .sort(([a], [b]) => a.localeCompare(b))
    .map(([category, list]) => ({ category, settings: list }));
}

/** What the editor shows: the pending edit when there is one, else the stored value. */
export function shownValue(setting: AdminSetting, pending: ReadonlyMap<string, string>): string {
  return pending.get(setting.key) ?? setting.value;
}

export function isDirty(setting: AdminSetting, pending: ReadonlyMap<string, string>): boolean {
  const edit = pending.get(setting.key);
  return edit !== undefined && edit !== setting.value;
}
