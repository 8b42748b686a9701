// Texts of the "nav." keys.
export default {
  "nav.home": "Home",
  "nav.characters": "Characters",
  "nav.leaderboards": "Leaderboards",
  "nav.pulse": "Pulse",
  "nav.transmog": "Transmog",
  "nav.shop": "Shop",
  "nav.addons": "Addons",
  "nav.repair": "Repair",
  "nav.settings": "Settings",
  "nav.vote": "Vote",
  "nav.changelog": "Changelog",
  "nav.admin": "Admin",
  "nav.signOut": "Sign out",
} as const satisfies Record<string, string>;
