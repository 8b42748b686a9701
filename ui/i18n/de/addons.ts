// Texts of the "addons." keys.
export default {
  "addons.empty": "Keine Addons gefunden.",
  "addons.noInstall":
    "Wähle unter „Reparieren“ oder in den Einstellungen einen Installationsordner, um Addons zu verwalten.",
  "addons.managed": "Verwaltet",
  "addons.enable": "Aktivieren",
  "addons.disable": "Deaktivieren",
  "addons.note": "Bei deaktivierten Addons wird die .toc in .toc.disabled umbenannt, damit WoW sie überspringt.",
  "addons.noInstallErr": "Kein Installationsordner — öffne zuerst „Reparieren“.",
  "addons.toggled.enabled": "{name}: aktiviert ({count} Datei(en) umbenannt)",
  "addons.toggled.disabled": "{name}: deaktiviert ({count} Datei(en) umbenannt)",
  "addons.title": "Addons",
} satisfies Record<string, string>;
