// Shop records as the shop page reads them.

import type { CharacterSummary, ShopCategory, ShopItem as ShopItemEntry } from "../../api/cmsTypes";
import type { With } from "../common/entriesWith";

export type { ShopCategory };

/** An item the page can sell: one the site sent with the id a purchase sends back. */
export type ShopItem = With<ShopItemEntry, "id">;

/** What the purchase dialog reads of an item; a flag it is not given counts as not set. */
export type PurchaseItem = Pick<ShopItem, "id" | "name" | "description" | "imageUrl" | "priceVp" | "priceDp"> &
  Partial<Pick<ShopItem, "requiresScript" | "requireOffline">>;

/** What the purchase dialog reads of a character a shop item can be sent to: one with a name. */
export type ShopCharacter = Pick<CharacterSummary, "id" | "level" | "className"> & { name: string };

export type Currency = "vp" | "dp";

export interface PurchaseOutcome {
  kind: "ok" | "err";
  text: string;
}
