// Texts of the "admin." keys.
export default {
  "admin.title": "Administration",
} satisfies Record<string, string>;
