// Texts of the "nav." keys.
export default {
  "nav.home": "Start",
  "nav.characters": "Charaktere",
  "nav.leaderboards": "Ranglisten",
  "nav.pulse": "Puls",
  "nav.transmog": "Transmog",
  "nav.shop": "Shop",
  "nav.addons": "Addons",
  "nav.repair": "Reparieren",
  "nav.settings": "Einstellungen",
  "nav.vote": "Abstimmen",
  "nav.changelog": "Änderungen",
  "nav.admin": "Admin",
  "nav.signOut": "Abmelden",
} satisfies Record<string, string>;
