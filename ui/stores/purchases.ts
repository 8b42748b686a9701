// The shop's purchases under way and the outcomes not yet shown, kept beside the page so that a
// purchase outlives a visit of the shop: its outcome reaches the player wherever they are in the
// window, once, and coming back to the shop shows the purchase under way instead of offering to
// send it again. In memory only.

import { create } from "zustand";
import type { Currency, PurchaseItem, PurchaseOutcome, ShopCharacter } from "../pages/shop/shopTypes";

export interface PurchaseUnderWay {
  item: PurchaseItem;
  /** The character it goes to, as the list showed it when it was sent. */
  character: ShopCharacter;
  currency: Currency;
  /** Resolves with the outcome once it is in; never rejects. */
  settled: Promise<PurchaseOutcome>;
}

export interface PurchasesData {
  /** Sent and not yet answered, oldest first. */
  underWay: PurchaseUnderWay[];
  /** Answered and not yet shown, oldest first. */
  outcomes: PurchaseOutcome[];
}

export interface PurchasesState extends PurchasesData {
  begin: (purchase: PurchaseUnderWay) => void;
  /** The purchase is answered: it is no longer under way and its outcome waits to be shown. */
  finish: (purchase: PurchaseUnderWay, outcome: PurchaseOutcome) => void;
  /** Takes an outcome to show it; false when it was taken already, so each shows once. */
  take: (outcome: PurchaseOutcome) => boolean;
}

export const initialPurchases: PurchasesData = { underWay: [], outcomes: [] };

export const usePurchases = create<PurchasesState>()((set, get) => ({
  ...initialPurchases,
  begin: (purchase) => set((s) => ({ underWay: [...s.underWay, purchase] })),
  finish: (purchase, outcome) =>
    set((s) => ({ underWay: s.underWay.filter((p) => p !== purchase), outcomes: [...s.outcomes, outcome] })),
  take: (outcome) => {
    if (!get().outcomes.includes(outcome)) return false;
    set((s) => ({ outcomes: s.outcomes.filter((o) => o !== outcome) }));
    return true;
  },
}));

/** The purchase of this item that is under way, if any: one at a time per item. */
export const underWayFor = (itemId: unknown): PurchaseUnderWay | null =>
  usePurchases.getState().underWay.find((p) => p.item.id === itemId) ?? null;
