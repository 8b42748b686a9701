// Texts of the "changelog." keys.
export default {
  "changelog.title": "Changelog",
  "changelog.subtitle": "Recent patches and updates.",
  "changelog.loading": "Loading changelog…",
  "changelog.empty": "No changelog entries yet.",
} as const satisfies Record<string, string>;
