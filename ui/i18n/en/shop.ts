// Texts of the "shop." keys.
export default {
  "shop.subtitle": "Spend your Vote Points (VP) or Donation Points (DP).",
  "shop.loading": "Loading shop…",
  "shop.empty": "No items in the shop yet.",
  "shop.all": "All",
  "shop.buy": "Buy",
  "shop.title": "Shop",
} as const satisfies Record<string, string>;
