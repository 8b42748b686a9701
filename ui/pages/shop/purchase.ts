// The purchase dialog's rules: which currencies an item offers, and the message for a failed
// purchase, found by the error codes the web site puts in its reply.

import type { Currency, ShopCharacter, ShopItem } from "./shopTypes";

/** The currencies an item can be paid with, VP before DP. */
export function offeredCurrencies(item: Pick<ShopItem, "priceVp" | "priceDp">): Currency[] {
  const offered: Currency[] = [];
  if (item.priceVp > 0) offered.push("vp");
  if (item.priceDp > 0) offered.push("dp");
  return offered;
}

/** The currency a dialog opens on: the first offered one, or VP when none is. */
export function initialCurrency(item: Pick<ShopItem, "priceVp" | "priceDp">): Currency {
  return offeredCurrencies(item)[0] ?? "vp";
}

export function priceOf(item: Pick<ShopItem, "priceVp" | "priceDp">, currency: Currency): number {
  return currency === "vp" ? item.priceVp : item.priceDp;
}

export function unitOf(currency: Currency): "VP" | "DP" {
  return currency === "vp" ? "VP" : "DP";
}

const firstLine = (text: string): string => {
  const nl = text.indexOf("\n");
  return nl < 0 ? text : text.slice(0, nl);
};

/** Removes everything up to and including the last `marker` on the first line, then `trailing`. */
function cutAfterLast(text: string, marker: string, trailing: RegExp): string {
  const line = firstLine(text);
  const at = line.lastIndexOf(marker);
  if (at < 0) return text;
  return text.slice(at + marker.length).replace(trailing, "");
}

/** What the web site said about a failed delivery, as it follows the codes in the error text. */
export function deliveryDetail(error: string): string {
  const afterSoap = cutAfterLast(error, "SOAP delivery failed:", /^\s+/);
  return cutAfterLast(afterSoap, "delivery_failed", /^[":}\s]+/);
}

/** " for {name}" when the item has a name; nothing when the site sent none. */
const forItem = (itemName: string | undefined): string => (itemName ? ` for ${itemName}` : "");

/** The message shown for a failed purchase; the first code found in the error text decides. */
export function purchaseErrorMessage(error: string, itemName: string | undefined, characterName: string): string {
  if (error.includes("insufficient_vp")) return `Not enough vote points${forItem(itemName)}.`;
  if (error.includes("insufficient_dp")) return `Not enough donation points${forItem(itemName)}.`;
  if (error.includes("character_online")) return `${characterName} must be offline before this item can be delivered.`;
  if (error.includes("character_not_found")) return `Character "${characterName}" isn't on your account.`;
  if (error.includes("delivery_failed")) {
    const detail = deliveryDetail(error);
    return detail === "" ? "In-game delivery failed." : `In-game delivery failed — ${detail}`;
  }
  return `Purchase failed: ${error}`;
}

export function purchaseSuccessMessage(itemName: string | undefined, characterName: string): string {
  return `Sent ${itemName ? `"${itemName}" ` : ""}to ${characterName} via in-game mail.`;
}

/** A character in the "Send to" choice: "{name} — Lv {level} {className}", missing parts left out. */
export function characterOption(c: Pick<ShopCharacter, "name" | "level" | "className">): string {
  const about = [c.level === undefined ? "" : `Lv ${c.level}`, c.className ?? ""].filter((p) => p !== "").join(" ");
  return about === "" ? c.name : `${c.name} — ${about}`;
}
