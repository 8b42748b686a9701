// The shop's purchases under way and the outcomes not yet shown, kept beside the page so that a
// purchase outlives a visit of the shop: its outcome reaches the player wherever they are in the
// window, once, and coming back to the shop shows the purchase under way instead of offering to
// send it again. A purchase belongs to the session it was sent in: once another sign-in or a
// sign-out is sent, it is forgotten, so the next account is neither told of it nor shown it under
// way. In memory only.

import { create } from "zustand";
import { isCurrentSession, useAuthStore, type SessionMark } from "./auth";
import type { Currency, PurchaseItem, PurchaseOutcome, ShopCharacter } from "../pages/shop/shopTypes";

export interface PurchaseUnderWay {
  item: PurchaseItem;
  /** The character it goes to, as the list showed it when it was sent. */
  character: ShopCharacter;
  currency: Currency;
  /** Resolves with the outcome once it is in; never rejects. */
  settled: Promise<PurchaseOutcome>;
  /** The session it was sent in. */
  session: SessionMark;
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
    set((s) => {
      const underWay = s.underWay.filter((p) => p !== purchase);
      return isCurrentSession(purchase.session) ? { underWay, outcomes: [...s.outcomes, outcome] } : { underWay };
    }),
  take: (outcome) => {
    if (!get().outcomes.includes(outcome)) return false;
    set((s) => ({ outcomes: s.outcomes.filter((o) => o !== outcome) }));
    return true;
  },
}));

// Everything held was sent in the session that just ended: it goes with it.
useAuthStore.subscribe((now, before) => {
  if (now.session === before.session && now.changesSent === before.changesSent) return;
  if (usePurchases.getState().underWay.length > 0 || usePurchases.getState().outcomes.length > 0) {
    usePurchases.setState({ ...initialPurchases });
  }
});

/** The purchase of this item that is under way, if any: one at a time per item. */
export const underWayFor = (itemId: unknown): PurchaseUnderWay | null =>
  usePurchases.getState().underWay.find((p) => p.item.id === itemId) ?? null;
