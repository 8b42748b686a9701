// Texts of the "characters." keys.
export default {
  "characters.loading": "Lade Charaktere…",
  "characters.empty": "Auf diesem Account gibt es noch keine Charaktere.",
  "characters.summary": "{count} Charakter{plural} · klicken zum Öffnen des Armory",
} satisfies Record<string, string>;
