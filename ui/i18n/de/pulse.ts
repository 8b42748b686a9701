// Texts of the "pulse." keys.
export default {
  "pulse.eyebrow": "Live-Feed",
  "pulse.title": "Server-Geschehen",
  "pulse.subtitle": "Aktuelle Bosskills und neue Gilden auf Ashmoor.",
  "pulse.empty": "In der letzten Woche ist nichts passiert. Zeit, Geschichte zu schreiben.",
} satisfies Record<string, string>;
