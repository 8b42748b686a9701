// Texts of the "transmog." keys.
export default {
  "transmog.title": "Transmog wishlist",
  "transmog.findItems": "Find items",
  "transmog.searchPlaceholder": "Search by name (2+ chars)…",
  "transmog.clearSearch": "Clear search",
  "transmog.searching": "Searching…",
  "transmog.results.one": "{count} result",
  "transmog.results.many": "{count} results",
  "transmog.close": "Close",
  "transmog.add": "+ Add",
  "transmog.onWishlist": "On your wishlist ({count})",
  "transmog.empty": "Nothing tracked yet. Search above to add items.",
  "transmog.where": "Where?",
  "transmog.remove": "Remove",
  "transmog.noSources": "No known sources.",
} as const satisfies Record<string, string>;
