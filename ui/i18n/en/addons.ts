// Texts of the "addons." keys.
export default {
  "addons.empty": "No addons found.",
  "addons.noInstall": "Pick an install folder in Install or Settings to manage addons.",
  "addons.managed": "Managed",
  "addons.enable": "Enable",
  "addons.disable": "Disable",
  "addons.note": "Disabled addons have their .toc renamed to .toc.disabled so WoW skips them.",
  "addons.noInstallErr": "No install folder — open Install first.",
  "addons.toggled.enabled": "{name}: enabled ({count} file(s) renamed)",
  "addons.toggled.disabled": "{name}: disabled ({count} file(s) renamed)",
  "addons.title": "Addons",
} as const satisfies Record<string, string>;
