// Texts of the "common." keys.
export default {
  "common.loading": "Loading…",
  "common.cancel": "Cancel",
  "common.confirm": "Confirm",
  "common.close": "Close",
  "common.save": "Save",
  "common.error": "Error",
  "common.online": "Online",
  "common.offline": "Offline",
  "common.back": "Back",
  "common.scrollsSideways": "Wide content — scroll sideways with the arrow keys",
  "common.scrollArea": "Scrolling content — scroll with the arrow keys",
} as const satisfies Record<string, string>;
