// Folders that make a poor home for a 19 GB client: temporary, synced, protected or system places.

export type BadPathReason =
  "downloads" | "desktop" | "documents" | "onedrive" | "programFiles" | "windowsDir" | "driveRoot";

export type InstallPathCheck = { ok: true } | { ok: false; reason: BadPathReason };

const RULES: ReadonlyArray<[RegExp, BadPathReason]> = [
  [/[\\/]Downloads([\\/]|$)/i, "downloads"],
  [/[\\/]Desktop([\\/]|$)/i, "desktop"],
  [/[\\/]Documents([\\/]|$)/i, "documents"],
  [/[\\/]OneDrive[^\\/]*([\\/]|$)/i, "onedrive"],
  [/[\\/]Program Files( \(x86\))?([\\/]|$)/i, "programFiles"],
  [/^[A-Za-z]:[\\/]?Windows([\\/]|$)/i, "windowsDir"],
  [/^[A-Za-z]:[\\/]?$/i, "driveRoot"],
];

export function checkInstallPath(path: string): InstallPathCheck {
  for (const [rule, reason] of RULES) {
    if (rule.test(path)) return { ok: false, reason };
  }
  return { ok: true };
}
