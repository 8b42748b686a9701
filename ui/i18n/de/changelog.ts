// Texts of the "changelog." keys.
export default {
  "changelog.title": "Änderungen",
  "changelog.subtitle": "Aktuelle Patches und Updates.",
  "changelog.loading": "Lade Änderungen…",
  "changelog.empty": "Noch keine Einträge.",
} satisfies Record<string, string>;
