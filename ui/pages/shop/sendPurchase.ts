// Sends one purchase. It belongs to the purchases store, not to the dialog or the page that sent
// it: closing the dialog or leaving the shop does not stop it, and its outcome is shown wherever
// the player is when it arrives (PurchaseToast).

import { cmsApi } from "../../api/cms";
import { sessionMark } from "../../stores/auth";
import { usePurchases, type PurchaseUnderWay } from "../../stores/purchases";
import { purchaseErrorMessage, purchaseSuccessMessage } from "./purchase";
import type { Currency, PurchaseItem, PurchaseOutcome, ShopCharacter } from "./shopTypes";

async function outcomeOf(item: PurchaseItem, character: ShopCharacter, currency: Currency): Promise<PurchaseOutcome> {
  try {
    await cmsApi.buyShopItem(item.id, character.name, currency);
    return { kind: "ok", text: purchaseSuccessMessage(item.name, character.name) };
  } catch (e) {
    return { kind: "err", text: purchaseErrorMessage(String(e), item.name, character.name) };
  }
}

export function sendPurchase(item: PurchaseItem, character: ShopCharacter, currency: Currency): PurchaseUnderWay {
  let settle: (outcome: PurchaseOutcome) => void = () => {};
  const purchase: PurchaseUnderWay = {
    item,
    character,
    currency,
    session: sessionMark(),
    settled: new Promise((resolve) => (settle = resolve)),
  };
  usePurchases.getState().begin(purchase);
  void outcomeOf(item, character, currency).then((outcome) => {
    usePurchases.getState().finish(purchase, outcome);
    settle(outcome);
  });
  return purchase;
}
