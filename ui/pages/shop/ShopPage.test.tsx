import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useNavigate } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { itemTooltipCache } from "../../game/itemTooltipCache";
import { useAuthStore } from "../../stores/auth";
import { useLocaleStore } from "../../stores/locale";
import { deferred, installFakeBridge, type Deferred, type FakeBridge } from "../../test/fakeBridge";
import { renderPage } from "../../test/render";
import { EquipmentSlot } from "../armory/EquipmentSlot";
import { PurchaseToast } from "./PurchaseToast";
import ShopPage from "./ShopPage";
import { isOff } from "../../test/controls";

let bridge: FakeBridge;
let pending: Deferred<unknown>;
let routes: Record<string, (args: Record<string, unknown>) => unknown>;

const item = (id: number, over: Record<string, unknown> = {}) => ({
  id,
  name: `Item ${id}`,
  description: `About ${id}`,
  imageUrl: "",
  priceVp: 10,
  priceDp: 0,
  categoryId: 1,
  itemEntry: 1000 + id,
  ...over,
});

const catalog = {
  categories: [
    { id: 1, name: "Mounts" },
    { id: "2", name: "Services" },
    { id: 3, name: "Empty" },
  ],
  items: [
    item(1, { priceVp: 10, priceDp: 5 }),
    item(2, { categoryId: "2", priceVp: 0, priceDp: 8, itemEntry: null, requiresScript: true, requireOffline: true }),
    item(3, { categoryId: 2, priceVp: 0, priceDp: 0, deliverable: false }),
  ],
};
const characters = {
  characters: [
    { id: 1, name: "Mira Dawn", level: 85, className: "Death Knight" },
    { id: 2, name: "Zoë", level: 12, className: "Mage" },
  ],
};

beforeEach(() => {
  itemTooltipCache.clear();
  pending = deferred();
  bridge = installFakeBridge();
  routes = {
    "/launcher_api/shop": () => catalog,
    "/launcher_api/account/characters": () => characters,
  };
  bridge.handle("cms_fetch", (args) => {
    const answer = routes[String(args.path)];
    return answer ? (answer(args) as never) : Promise.reject(`CMS returned 404: none`);
  });
});

afterEach(() => {
  vi.useRealTimers();
});

/** The shop with the outcome toast the frame shows above every page. */
async function renderShop() {
  renderPage(
    <>
      <ShopPage />
      <PurchaseToast />
    </>,
    "/shop",
  );
  await act(async () => {});
}

const cardOf = (id: number) => screen.getByTestId(`shop-item-${id}`);
const openDialog = (id: number) => fireEvent.click(within(cardOf(id)).getByTestId("shop-buy"));

describe("ShopPage", () => {
  it("loading, then heading, pills, and cards with their prices", async () => {
    const shop = deferred<unknown>();
    routes["/launcher_api/shop"] = () => shop.promise;
    renderPage(<ShopPage />, "/shop");
    expect(screen.getByText("Loading shop…")).toBeTruthy();
    await act(async () => shop.resolve(catalog));
    expect(screen.getByRole("heading").textContent).toBe("Shop");
    expect(screen.getAllByTestId("category-pill").map((p) => p.textContent)).toEqual([
      "All",
      "Mounts",
      "Services",
      "Empty",
    ]);
    expect(within(cardOf(1)).getByTestId("price-vp").textContent).toBe("10 VP");
    expect(within(cardOf(1)).getByTestId("price-dp").textContent).toBe("5 DP");
    expect(within(cardOf(3)).queryByTestId("price-vp")).toBeNull();
    expect(within(cardOf(3)).queryByTestId("price-dp")).toBeNull();
    expect(within(cardOf(1)).getByTestId("shop-item-noimage").textContent).toBe("#1001");
    expect(within(cardOf(2)).getByTestId("shop-item-noimage").textContent).toBe("#?");
  });

  it("categories compare ids strictly; a category without items shows an empty grid", async () => {
    await renderShop();
    const pill = (name: string) => screen.getAllByTestId("category-pill").find((p) => p.textContent === name)!;
    fireEvent.click(pill("Services"));
    expect(screen.queryByTestId("shop-item-2")).not.toBeNull();
    expect(screen.queryByTestId("shop-item-3")).toBeNull();
    fireEvent.click(pill("Empty"));
    expect(within(screen.getByTestId("shop-grid")).queryAllByTestId(/^shop-item-\d+$/)).toHaveLength(0);
    expect(screen.queryByTestId("shop-empty")).toBeNull();
    fireEvent.click(pill("All"));
    expect(within(screen.getByTestId("shop-grid")).queryAllByTestId(/^shop-item-\d+$/)).toHaveLength(3);
  });

  it.each([
    ["absent", undefined, false],
    ["true", true, false],
    ["false", false, true],
  ])("deliverable %s", async (_n, deliverable, disabled) => {
    routes["/launcher_api/shop"] = () => ({ categories: [], items: [item(9, { deliverable })] });
    await renderShop();
    const buy = within(cardOf(9)).getByTestId("shop-buy") as HTMLButtonElement;
    expect(isOff(buy)).toBe(disabled);
    expect(buy.getAttribute("title")).toBe(disabled ? "This shop item has no delivery method configured" : null);
  });

  it("a catalogue failure shows its text above the empty box; a characters failure is silent", async () => {
    routes["/launcher_api/shop"] = () => Promise.reject("CMS returned 500: down");
    routes["/launcher_api/account/characters"] = () => Promise.reject("CMS returned 500: down");
    await renderShop();
    expect(screen.getByTestId("shop-error").textContent).toBe("CMS returned 500: down");
    expect(screen.getByTestId("shop-empty").textContent).toBe("No items in the shop yet.");
    expect(screen.queryAllByTestId("category-pill")).toHaveLength(0);
  });

  it("German page texts", async () => {
    useLocaleStore.setState({ locale: "de" });
    await renderShop();
    expect(screen.getAllByTestId("category-pill")[0].textContent).toBe("Alle");
    expect(within(cardOf(1)).getByTestId("shop-buy").textContent).toBe("Kaufen");
  });

  it("hovering a card with a game item shows its tooltip; a service shows none", async () => {
    routes["/launcher_api/items/tooltip?id=1001"] = () => ({ html: "<b>Swift Zhevra</b>" });
    await renderShop();
    fireEvent.mouseEnter(cardOf(2));
    await act(async () => {});
    expect(screen.queryByTestId("item-tooltip")).toBeNull();
    fireEvent.mouseLeave(cardOf(2));
    fireEvent.mouseEnter(cardOf(1));
    await act(async () => {});
    expect(screen.getByTestId("item-tooltip").textContent).toBe("Swift Zhevra");
    expect(bridge.callsOf("cms_fetch").filter((c) => String(c.args.path).includes("tooltip"))).toHaveLength(1);
  });
});

describe("shop pictures that fail to load", () => {
  it("a card's picture gives way to its item number, the dialog's picture to nothing", async () => {
    routes["/launcher_api/shop"] = () => ({
      categories: [],
      items: [item(1, { imageUrl: "http://127.0.0.1:9/missing.png" })],
    });
    await renderShop();
    fireEvent.error(within(cardOf(1)).getByTestId("shop-item-image"));
    expect(within(cardOf(1)).queryByTestId("shop-item-image")).toBeNull();
    expect(within(cardOf(1)).getByTestId("shop-item-noimage").textContent).toBe("#1001");
    openDialog(1);
    const dialog = screen.getByTestId("purchase-dialog");
    fireEvent.error(within(dialog).getByTestId("purchase-image"));
    expect(within(dialog).queryByRole("img")).toBeNull();
    expect(dialog.querySelector("img")).toBeNull();
  });
});

describe("the item tooltip and the purchase dialog", () => {
  it("the tooltip of the card under the pointer gives way to the dialog and returns when it closes", async () => {
    routes["/launcher_api/items/tooltip?id=1001"] = () => ({ html: "<b>Swift Zhevra</b>" });
    await renderShop();
    fireEvent.mouseEnter(cardOf(1));
    await act(async () => {});
    expect(screen.getByTestId("item-tooltip")).toBeTruthy();
    // The dialog opens under a pointer that has not moved: no mouseleave reaches the card.
    openDialog(1);
    expect(screen.getByTestId("purchase-dialog")).toBeTruthy();
    expect(screen.queryByTestId("item-tooltip")).toBeNull();
    fireEvent.click(screen.getByText("Cancel"));
    expect(screen.queryByTestId("purchase-dialog")).toBeNull();
    expect(screen.getByTestId("item-tooltip")).toBeTruthy();
  });
});

describe("one tooltip cache for armory and shop", () => {
  it("an item hovered on the armory and then in the shop is asked for once", async () => {
    routes["/launcher_api/items/tooltip?id=1001"] = () => ({ html: "<b>Swift Zhevra</b>" });
    const armory = render(
      <EquipmentSlot
        slotId={0}
        item={{ slot: 0, itemEntry: 1001, name: "Swift Zhevra", quality: 4 }}
        icons={new Map()}
      />,
    );
    fireEvent.mouseEnter(screen.getByTestId("slot-0").parentElement!);
    await act(async () => {});
    expect(screen.getByTestId("item-tooltip").textContent).toBe("Swift Zhevra");
    armory.unmount();
    await renderShop();
    fireEvent.mouseEnter(cardOf(1));
    expect(screen.getByTestId("item-tooltip").textContent).toBe("Swift Zhevra");
    await act(async () => {});
    expect(bridge.callsOf("cms_fetch").filter((c) => String(c.args.path).includes("tooltip"))).toHaveLength(1);
  });
});

describe("PurchaseDialog", () => {
  it("both currencies: pay-with choice, info texts, the body sent and the success toast", async () => {
    await renderShop();
    openDialog(1);
    const dialog = screen.getByTestId("purchase-dialog");
    expect((within(dialog).getByTestId("purchase-character") as HTMLSelectElement).value).toBe("Mira Dawn");
    expect(
      within(dialog)
        .getAllByRole("option")
        .map((o) => o.textContent),
    ).toEqual(["Mira Dawn — Lv 85 Death Knight", "Zoë — Lv 12 Mage"]);
    expect(within(dialog).getByTestId("purchase-info").textContent).toBe(
      "Item is mailed to Mira Dawn in-game. You'll be charged 10 VP only on successful delivery.",
    );
    fireEvent.click(within(dialog).getByTestId("purchase-pay-dp"));
    fireEvent.change(within(dialog).getByTestId("purchase-character"), { target: { value: "Zoë" } });
    expect(within(dialog).getByTestId("purchase-confirm").textContent).toBe("Confirm — 5 DP");
    routes["/launcher_api/shop/purchase"] = () => ({ ok: true });
    await act(async () => fireEvent.click(within(dialog).getByTestId("purchase-confirm")));
    expect(bridge.callsOf("cms_fetch").find((c) => c.args.path === "/launcher_api/shop/purchase")?.args).toMatchObject({
      method: "POST",
      body: { itemId: 1, characterName: "Zoë", method: "dp" },
    });
    expect(screen.queryByTestId("purchase-dialog")).toBeNull();
    expect(screen.getByTestId("shop-toast").textContent).toBe('Sent "Item 1" to Zoë via in-game mail.');
    expect(screen.getByTestId("shop-toast").getAttribute("data-kind")).toBe("ok");
  });

  it("a DP-only script service: no pay-with, script and offline notes, sends dp", async () => {
    await renderShop();
    openDialog(2);
    const dialog = screen.getByTestId("purchase-dialog");
    expect(within(dialog).queryByTestId("purchase-pay-with")).toBeNull();
    expect(within(dialog).getByTestId("purchase-info").textContent).toBe(
      "This is a server-script service (e.g. name / faction / race change). It will be applied to Mira Dawn immediately and may require the character to log out before it takes effect. You'll be charged 8 DP only on successful delivery." +
        "Note: Mira Dawn must be offline before this can be applied.",
    );
    expect(within(dialog).getByTestId("purchase-confirm").textContent).toBe("Confirm — 8 DP");
  });

  it("no prices: reads Confirm — 0 VP and sends vp", async () => {
    routes["/launcher_api/shop"] = () => ({ categories: [], items: [item(3, { priceVp: 0, priceDp: 0 })] });
    routes["/launcher_api/shop/purchase"] = () => ({ ok: true });
    await renderShop();
    openDialog(3);
    expect(screen.queryByTestId("purchase-pay-with")).toBeNull();
    expect(screen.getByTestId("purchase-confirm").textContent).toBe("Confirm — 0 VP");
    await act(async () => fireEvent.click(screen.getByTestId("purchase-confirm")));
    expect(
      bridge.callsOf("cms_fetch").find((c) => c.args.path === "/launcher_api/shop/purchase")?.args.body,
    ).toMatchObject({ method: "vp" });
  });

  it("a failure maps to its message in the red toast and the dialog closes", async () => {
    routes["/launcher_api/shop/purchase"] = () => Promise.reject('CMS returned 402: {"error":"insufficient_vp"}');
    await renderShop();
    openDialog(1);
    await act(async () => fireEvent.click(screen.getByTestId("purchase-confirm")));
    expect(screen.queryByTestId("purchase-dialog")).toBeNull();
    expect(screen.getByTestId("shop-toast").textContent).toBe("Not enough vote points for Item 1.");
    expect(screen.getByTestId("shop-toast").getAttribute("data-kind")).toBe("err");
  });

  it("a purchase's outcome closes its dialog and hands the focus to the item's card, so a second Enter opens nothing", async () => {
    routes["/launcher_api/shop/purchase"] = () => ({ ok: true });
    await renderShop();
    const buy = within(cardOf(1)).getByTestId("shop-buy");
    buy.focus();
    fireEvent.keyDown(buy, { key: "Enter" });
    fireEvent.click(buy, { detail: 0 });
    const confirm = screen.getByTestId("purchase-confirm");
    confirm.focus();
    fireEvent.keyDown(confirm, { key: "Enter" });
    await act(async () => fireEvent.click(confirm, { detail: 0 }));
    expect(screen.queryByTestId("purchase-dialog")).toBeNull();
    // Not its Buy (a dialog closed by Cancel or Escape gives it back there).
    expect(document.activeElement).toBe(cardOf(1));
  });

  it("the overlay and Cancel close it, a click in the panel does not; a closed dialog's outcome still shows", async () => {
    const pending: Deferred<unknown> = deferred();
    routes["/launcher_api/shop/purchase"] = () => pending.promise;
    await renderShop();
    openDialog(1);
    fireEvent.click(screen.getByTestId("purchase-dialog"));
    expect(screen.queryByTestId("purchase-dialog")).not.toBeNull();
    fireEvent.click(screen.getByText("Cancel"));
    expect(screen.queryByTestId("purchase-dialog")).toBeNull();
    openDialog(1);
    fireEvent.click(screen.getByTestId("purchase-confirm"));
    expect(screen.getByTestId("purchase-confirm").textContent).toBe("Sending…");
    expect(isOff(screen.getByTestId("purchase-confirm"))).toBe(true);
    fireEvent.click(screen.getByTestId("purchase-overlay"));
    expect(screen.queryByTestId("purchase-dialog")).toBeNull();
    await act(async () => pending.resolve({ ok: true }));
    expect(screen.getByTestId("shop-toast").textContent).toBe('Sent "Item 1" to Mira Dawn via in-game mail.');
  });

  it("opened before the characters arrive: the notice, then the form with the first character", async () => {
    const chars = deferred<unknown>();
    routes["/launcher_api/account/characters"] = () => chars.promise;
    await renderShop();
    openDialog(1);
    expect(screen.getByTestId("purchase-no-characters").textContent).toBe(
      "No characters found on your account. Create a character before buying shop items.",
    );
    expect(isOff(screen.getByTestId("purchase-confirm"))).toBe(true);
    await act(async () => chars.resolve(characters));
    expect((screen.getByTestId("purchase-character") as HTMLSelectElement).value).toBe("Mira Dawn");
    expect(isOff(screen.getByTestId("purchase-confirm"))).toBe(false);
  });
});

describe("toast timers", () => {
  it("each outcome starts its own 4,000 ms timer; the first one clears a later toast early", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    routes["/launcher_api/shop/purchase"] = () => Promise.reject("CMS returned 500: x");
    await renderShop();
    openDialog(1);
    await act(async () => fireEvent.click(screen.getByTestId("purchase-confirm")));
    expect(screen.getByTestId("shop-toast").textContent).toBe("Purchase failed: CMS returned 500: x");
    await act(async () => vi.advanceTimersByTime(3000));
    routes["/launcher_api/shop/purchase"] = () => ({ ok: true });
    openDialog(1);
    await act(async () => fireEvent.click(screen.getByTestId("purchase-confirm")));
    expect(screen.getByTestId("shop-toast").getAttribute("data-kind")).toBe("ok");
    await act(async () => vi.advanceTimersByTime(999));
    expect(screen.queryByTestId("shop-toast")).not.toBeNull();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.queryByTestId("shop-toast")).toBeNull();
  });

  it("a lone toast stays 4,000 ms", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    routes["/launcher_api/shop/purchase"] = () => ({ ok: true });
    await renderShop();
    openDialog(1);
    await act(async () => fireEvent.click(screen.getByTestId("purchase-confirm")));
    await act(async () => vi.advanceTimersByTime(3999));
    expect(screen.queryByTestId("shop-toast")).not.toBeNull();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.queryByTestId("shop-toast")).toBeNull();
  });
});

describe("a purchase's 200 reply: only an explicit refusal fails", () => {
  it.each([
    [
      '{"ok":false,"error":"insufficient_vp"}',
      "err",
      { ok: false, error: "insufficient_vp" },
      "Not enough vote points for Item 1.",
    ],
    ['{"ok":false}', "err", { ok: false }, "Purchase failed: Purchase refused."],
    ["null (an empty body)", "ok", null, 'Sent "Item 1" to Mira Dawn via in-game mail.'],
    ['"done"', "ok", "done", 'Sent "Item 1" to Mira Dawn via in-game mail.'],
    ['{"ok":true}', "ok", { ok: true }, 'Sent "Item 1" to Mira Dawn via in-game mail.'],
    ["{}", "ok", {}, 'Sent "Item 1" to Mira Dawn via in-game mail.'],
  ])("%s reads as %s", async (_n, kind, reply, text) => {
    routes["/launcher_api/shop/purchase"] = () => reply;
    await renderShop();
    openDialog(1);
    await act(async () => fireEvent.click(screen.getByTestId("purchase-confirm")));
    expect(screen.getByTestId("shop-toast").getAttribute("data-kind")).toBe(kind);
    expect(screen.getByTestId("shop-toast").textContent).toBe(text);
  });
});

describe("shop values the site left out never read undefined", () => {
  it("an item without name or prices and a character without level or class", async () => {
    routes["/launcher_api/shop"] = () => ({ categories: [], items: [{ id: 1, itemEntry: null }] });
    routes["/launcher_api/account/characters"] = () => ({
      characters: [
        { id: 1, name: "Mira Dawn", level: { n: 85 }, className: null },
        { id: 2, level: 12 },
      ],
    });
    routes["/launcher_api/shop/purchase"] = () => ({ ok: true });
    await renderShop();
    openDialog(1);
    const dialog = screen.getByTestId("purchase-dialog");
    expect(within(dialog).getByTestId("purchase-confirm").textContent).toBe("Confirm — 0 VP");
    expect([...dialog.querySelectorAll("option")].map((o) => o.textContent)).toEqual(["Mira Dawn"]);
    await act(async () => fireEvent.click(screen.getByTestId("purchase-confirm")));
    expect(screen.getByTestId("shop-toast").textContent).toBe("Sent to Mira Dawn via in-game mail.");
  });
});

describe("a purchase under way outlives the shop page", () => {
  function Go() {
    const navigate = useNavigate();
    return (
      <>
        <button type="button" data-testid="go-home" onClick={() => navigate("/home")} />
        <button type="button" data-testid="go-shop" onClick={() => navigate("/shop")} />
      </>
    );
  }

  /** The shop and another page, the player's way between them, and the frame's toast. */
  async function renderShopAndHome() {
    render(
      <MemoryRouter initialEntries={["/shop"]}>
        <Routes>
          <Route path="/shop" element={<ShopPage />} />
          <Route path="/home" element={<div data-testid="home" />} />
        </Routes>
        <Go />
        <PurchaseToast />
      </MemoryRouter>,
    );
    await act(async () => {});
  }
  const go = async (where: "home" | "shop") => act(async () => fireEvent.click(screen.getByTestId(`go-${where}`)));
  const purchasesSent = () => bridge.callsOf("cms_fetch").filter((c) => c.args.path === "/launcher_api/shop/purchase");

  it.each([
    ["goes through", () => pending.resolve({ ok: true }), "ok", 'Sent "Item 1" to Mira Dawn via in-game mail.'],
    [
      "is refused",
      () => pending.reject('CMS returned 402: {"error":"insufficient_vp"}'),
      "err",
      "Not enough vote points for Item 1.",
    ],
  ])("one that %s while the player is on another page shows there, once", async (_n, answer, kind, text) => {
    routes["/launcher_api/shop/purchase"] = () => pending.promise;
    await renderShopAndHome();
    openDialog(1);
    fireEvent.click(screen.getByTestId("purchase-confirm"));
    fireEvent.click(screen.getByText("Cancel"));
    await go("home");
    await act(async () => answer());
    expect(screen.getByTestId("home")).toBeTruthy();
    expect(screen.getAllByTestId("shop-toast").map((t) => [t.dataset.kind, t.textContent])).toEqual([[kind, text]]);
    await go("shop");
    expect(screen.queryByTestId("purchase-dialog")).toBeNull();
    expect(screen.getAllByTestId("shop-toast")).toHaveLength(1);
    expect(purchasesSent()).toHaveLength(1);
  });

  it("one sent before a sign-out is neither shown under way nor told to the next account", async () => {
    routes["/launcher_api/shop/purchase"] = () => pending.promise;
    await renderShopAndHome();
    openDialog(1);
    fireEvent.click(screen.getByTestId("purchase-confirm"));
    await go("home");
    // The player signs out and another account signs in while the answer is still out.
    act(() => {
      useAuthStore.getState().sessionChangeSent();
      useAuthStore.getState().clear();
      useAuthStore.getState().sessionChangeSent();
      useAuthStore.getState().setAuthed({ username: "bram" });
    });
    await go("shop");
    expect(screen.queryByTestId("purchase-dialog")).toBeNull();
    openDialog(1);
    expect(screen.getByTestId("purchase-confirm").textContent).toBe("Confirm — 10 VP");
    fireEvent.click(screen.getByText("Cancel"));
    await act(async () => pending.resolve({ ok: true }));
    expect(screen.queryByTestId("shop-toast")).toBeNull();
  });

  it("back on the shop while it is under way: its dialog shows it sending, and it cannot be sent again", async () => {
    routes["/launcher_api/shop/purchase"] = () => pending.promise;
    await renderShopAndHome();
    openDialog(1);
    fireEvent.click(screen.getByTestId("purchase-pay-dp"));
    fireEvent.change(screen.getByTestId("purchase-character"), { target: { value: "Zoë" } });
    fireEvent.click(screen.getByTestId("purchase-confirm"));
    await go("home");
    // The characters are asked for again and answer late: the purchase's own character shows meanwhile.
    const chars = deferred<unknown>();
    routes["/launcher_api/account/characters"] = () => chars.promise;
    await go("shop");

    const shown = () => {
      const dialog = screen.getByTestId("purchase-dialog");
      const confirm = within(dialog).getByTestId("purchase-confirm") as HTMLButtonElement;
      return {
        item: within(dialog).getByText("Item 1") !== null,
        to: (within(dialog).getByTestId("purchase-character") as HTMLSelectElement).value,
        paying: within(dialog).getByTestId("purchase-pay-dp").getAttribute("aria-pressed"),
        confirm: [confirm.textContent, isOff(confirm)],
      };
    };
    const sending = { item: true, to: "Zoë", paying: "true", confirm: ["Sending…", true] };
    expect(shown()).toEqual(sending);
    fireEvent.click(screen.getByTestId("purchase-confirm"));
    await act(async () => chars.resolve(characters));
    expect(shown()).toEqual(sending);
    // Closed and opened again from its card, it still shows the purchase going on.
    fireEvent.click(screen.getByText("Cancel"));
    openDialog(1);
    expect(shown()).toEqual(sending);
    expect(purchasesSent()).toHaveLength(1);

    await act(async () => pending.resolve({ ok: true }));
    expect(screen.queryByTestId("purchase-dialog")).toBeNull();
    expect(screen.getAllByTestId("shop-toast").map((t) => t.textContent)).toEqual([
      'Sent "Item 1" to Zoë via in-game mail.',
    ]);
    openDialog(1);
    expect(screen.getByTestId("purchase-confirm").textContent).toBe("Confirm — 10 VP");
  });
});
