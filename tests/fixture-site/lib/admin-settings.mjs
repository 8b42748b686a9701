// The administrator's settings of the fixture site: a default list (data.json may give its own
// under `adminSettings`), copied into ctx on first use so that saves change later reads.
const DEFAULT_SETTINGS = [
  {
    key: "motd",
    value: "Welcome to Brisvale!",
    type: "string",
    label: "Message of the day",
    description: "Shown on the launcher home page.",
    category: "site",
  },
  {
    key: "launcher_maintenance",
    value: "0",
    type: "boolean",
    label: "Maintenance mode",
    description: "",
    category: "Launcher",
  },
  {
    key: "launcher_banner",
    value: "<b>Season 3</b> is live",
    type: "html",
    label: "",
    description: "Banner above the news.",
    category: "Launcher",
  },
  { key: "max_level", value: "85", type: "number", label: "Level cap", description: "", category: "general" },
  {
    key: "registration_enabled",
    value: "1",
    type: "boolean",
    label: "Registration",
    description: "Hidden by the launcher.",
    category: "accounts",
  },
  {
    key: "site_description",
    value: "A private server",
    type: "string",
    label: "Site description",
    description: "",
    category: "site",
  },
];

export function adminSettings(ctx) {
  if (!ctx.adminSettings) ctx.adminSettings = structuredClone(ctx.data.adminSettings ?? DEFAULT_SETTINGS);
  return ctx.adminSettings;
}
