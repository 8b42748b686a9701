import { useState } from "react";
import { cmsApi } from "../../api/cms";
import { useTranslate } from "../../i18n/useTranslate";
import { usePurchases } from "../../stores/purchases";
import { useLoad, usePageLoad } from "../common/usePageLoad";
import { WindowedGrid } from "../common/Windowed";
import { CategoryPill } from "./CategoryPill";
import { PurchaseDialog } from "./PurchaseDialog";
import { ShopItemCard } from "./ShopItemCard";
import type { PurchaseItem, ShopCategory, ShopCharacter, ShopItem } from "./shopTypes";
import { entriesWith } from "../common/entriesWith";
import { entryKey } from "../common/focusRule";

export default function ShopPage() {
  const t = useTranslate();
  const [categories, setCategories] = useState<ShopCategory[]>([]);
  const [items, setItems] = useState<ShopItem[]>([]);
  const [characters, setCharacters] = useState<ShopCharacter[]>([]);
  const [selected, setSelected] = useState<unknown>("all");
  const [buying, setBuying] = useState<PurchaseItem | null>(null);
  // Coming back while a purchase sent on an earlier visit is under way shows it in its dialog, as
  // it was left, until it is answered or the player closes it or buys something else.
  const [left] = useState(() => usePurchases.getState().underWay.at(-1) ?? null);
  const [resuming, setResuming] = useState(left !== null);
  const resumed = usePurchases((s) => (resuming && left && s.underWay.includes(left) ? left.item : null));
  const dialogItem = buying ?? resumed;
  const closeDialog = () => {
    setResuming(false);
    setBuying(null);
  };

  const { loading, error } = usePageLoad(cmsApi.shop, (reply) => {
    setCategories(reply.categories);
    // An item without an id could not be bought: a purchase names the item by it.
    setItems(entriesWith(reply.items, "id"));
  });
  // A failed list leaves the dialog with its no-characters notice.
  // A character without a name cannot be sent anything.
  useLoad(cmsApi.characters, (reply) => setCharacters(entriesWith(reply.characters, "name")));

  if (loading) return <p className="text-sm text-neutral-400">{t("shop.loading")}</p>;

  const shown = selected === "all" ? items : items.filter((item) => item.categoryId === selected);

  return (
    <div className="mx-auto max-w-6xl space-y-5">
      <div>
        <h1 className="font-display text-3xl font-semibold text-amber-100">{t("shop.title")}</h1>
        <p className="text-sm text-neutral-400">{t("shop.subtitle")}</p>
      </div>
      {error !== null ? (
        <div
          className="rounded-lg border border-red-700/60 bg-red-900/20 p-3 text-sm text-red-300"
          data-testid="shop-error"
        >
          {error}
        </div>
      ) : null}
      {categories.length > 0 ? (
        <div className="flex flex-wrap gap-2">
          <CategoryPill active={selected === "all"} onClick={() => setSelected("all")} label={t("shop.all")} />
          {categories.map((c, i) => (
            <CategoryPill
              key={`${String(c.id)}-${i}`}
              active={selected === c.id}
              onClick={() => setSelected(c.id)}
              label={c.name ?? ""}
              entry={entryKey(c.id)}
            />
          ))}
        </div>
      ) : null}
      {items.length === 0 ? (
        <div
          className="rounded-xl border border-dashed border-neutral-700 p-8 text-center text-sm text-neutral-400"
          data-testid="shop-empty"
        >
          {t("shop.empty")}
        </div>
      ) : (
        <WindowedGrid
          items={shown}
          columns={{ md: 2, lg: 3 }}
          rowEstimate={120}
          gap={12}
          testId="shop-grid"
          render={(item, i) => (
            <ShopItemCard
              key={`${item.id}-${i}`}
              item={item}
              onBuy={() => {
                setResuming(false);
                setBuying(item);
              }}
              buyLabel={t("shop.buy")}
              tooltipAllowed={dialogItem === null}
            />
          )}
        />
      )}
      {dialogItem ? (
        <PurchaseDialog
          key={String(dialogItem.id)}
          item={dialogItem}
          characters={characters}
          onClose={closeDialog}
          // The outcome itself shows in the toast above the pages (PurchaseToast).
          onResult={closeDialog}
        />
      ) : null}
    </div>
  );
}
