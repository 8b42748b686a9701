// Texts of the "shop." keys.
export default {
  "shop.subtitle": "Gib deine Abstimmungspunkte (VP) oder Spendenpunkte (DP) aus.",
  "shop.loading": "Lade Shop…",
  "shop.empty": "Noch keine Artikel im Shop.",
  "shop.all": "Alle",
  "shop.buy": "Kaufen",
  "shop.title": "Shop",
} satisfies Record<string, string>;
