// The transmog catalogue of data.transmog and each account's wishlist, kept in memory from the
// first request on (adds and removes change it for the rest of the run).
import { iconUrl } from "./community.mjs";

export function itemSummary(req, item) {
  const { icon, ...rest } = item;
  return { ...rest, iconUrl: icon ? iconUrl(req, icon) : "" };
}

export function catalogue(ctx) {
  return ctx.data.transmog?.items ?? [];
}

// The account's wishlist as a list of item ids.
export function wishlistOf(ctx, account) {
  if (!account.wishlist) account.wishlist = [...(ctx.data.transmog?.wishlists?.[account.username] ?? [])];
  return account.wishlist;
}
