// Shop records as the shop page reads them.

export interface ShopCategory {
  id: unknown;
  name: string;
}

export interface ShopItem {
  id: number | string;
  name?: string;
  description?: string | null;
  imageUrl?: string | null;
  priceVp: number;
  priceDp: number;
  categoryId: unknown;
  itemEntry: number | null;
  deliverable?: unknown;
  requiresScript?: boolean;
  requireOffline?: boolean;
}

export interface ShopCharacter {
  id?: number | string;
  name: string;
  level?: number;
  className?: string;
}

export type Currency = "vp" | "dp";

export interface PurchaseOutcome {
  kind: "ok" | "err";
  text: string;
}
