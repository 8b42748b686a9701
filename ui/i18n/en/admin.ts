// Texts of the "admin." keys.
export default {
  "admin.title": "Administration",
} as const satisfies Record<string, string>;
