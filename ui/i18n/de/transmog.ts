// Texts of the "transmog." keys.
export default {
  "transmog.title": "Transmog-Wunschliste",
  "transmog.findItems": "Gegenstände finden",
  "transmog.searchPlaceholder": "Nach Namen suchen (ab 2 Zeichen)…",
  "transmog.clearSearch": "Suche leeren",
  "transmog.searching": "Suche läuft…",
  "transmog.results.one": "{count} Ergebnis",
  "transmog.results.many": "{count} Ergebnisse",
  "transmog.close": "Schließen",
  "transmog.add": "+ Hinzufügen",
  "transmog.onWishlist": "Auf deiner Wunschliste ({count})",
  "transmog.empty": "Noch nichts gemerkt. Suche oben, um Gegenstände hinzuzufügen.",
  "transmog.where": "Wo?",
  "transmog.remove": "Entfernen",
  "transmog.noSources": "Keine bekannten Quellen.",
} satisfies Record<string, string>;
