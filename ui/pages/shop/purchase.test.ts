import { describe, expect, it } from "vitest";
import { deliveryDetail, initialCurrency, offeredCurrencies, purchaseErrorMessage } from "./purchase";

describe("purchase error mapping", () => {
  const msg = (e: string) => purchaseErrorMessage(e, "Swift Zhevra", "Mira Dawn");

  it.each([
    ['CMS returned 402: {"error":"insufficient_vp"}', "Not enough vote points for Swift Zhevra."],
    ['CMS returned 402: {"error":"insufficient_dp"}', "Not enough donation points for Swift Zhevra."],
    ['CMS returned 409: {"error":"character_online"}', "Mira Dawn must be offline before this item can be delivered."],
    ['CMS returned 404: {"error":"character_not_found"}', 'Character "Mira Dawn" isn\'t on your account.'],
    ["CMS returned 400: delivery_failed", "In-game delivery failed."],
    ["CMS returned 502: delivery_failed: SOAP delivery failed: mailbox full", "In-game delivery failed — mailbox full"],
    [
      'CMS returned 502: {"error":"delivery_failed: SOAP delivery failed: Mail box is full"}',
      'In-game delivery failed — Mail box is full"}',
    ],
    ['CMS returned 502: {"error":"delivery_failed"}', "In-game delivery failed."],
    [
      "error sending request for url (http://127.0.0.1:1/launcher_api/shop/purchase)",
      "Purchase failed: error sending request for url (http://127.0.0.1:1/launcher_api/shop/purchase)",
    ],
    ["CMS returned 400: INSUFFICIENT_VP", "Purchase failed: CMS returned 400: INSUFFICIENT_VP"],
  ])("%s", (error, text) => {
    expect(msg(error)).toBe(text);
  });

  it.each([
    [
      "insufficient_dp and character_online",
      "CMS returned 400: character_online insufficient_dp",
      "Not enough donation points for Swift Zhevra.",
    ],
    [
      "insufficient_vp before insufficient_dp",
      "insufficient_dp insufficient_vp",
      "Not enough vote points for Swift Zhevra.",
    ],
    [
      "character_online before not found",
      "character_not_found character_online",
      "Mira Dawn must be offline before this item can be delivered.",
    ],
    [
      "not found before delivery",
      "delivery_failed character_not_found",
      'Character "Mira Dawn" isn\'t on your account.',
    ],
  ])("precedence: %s", (_name, error, text) => {
    expect(msg(error)).toBe(text);
  });

  it.each([
    ["CMS returned 502: delivery_failed: SOAP delivery failed: mailbox full", "mailbox full"],
    ["CMS returned 400: delivery_failed", ""],
    ['a delivery_failed b delivery_failed"}: rest', "rest"],
    ["SOAP delivery failed: x SOAP delivery failed:   y", "y"],
    ["CMS returned 502: delivery_failed\nsecond line delivery_failed: z", "second line delivery_failed: z"],
  ])("delivery detail of %j is %j", (error, detail) => {
    expect(deliveryDetail(error)).toBe(detail);
  });
});

describe("currencies", () => {
  it.each([
    [10, 5, ["vp", "dp"], "vp"],
    [0, 5, ["dp"], "dp"],
    [10, 0, ["vp"], "vp"],
    [0, 0, [], "vp"],
    [-1, 0, [], "vp"],
  ])("VP %i, DP %i offers %j and opens on %s", (priceVp, priceDp, offered, first) => {
    expect(offeredCurrencies({ priceVp, priceDp })).toEqual(offered);
    expect(initialCurrency({ priceVp, priceDp })).toBe(first);
  });
});
