import { useRef, useState } from "react";
import { ItemTooltip } from "../armory/ItemTooltip";
import { PictureOr } from "../common/PictureOr";
import type { ShopItem } from "./shopTypes";

interface Props {
  item: ShopItem;
  onBuy: () => void;
  buyLabel: string;
  /** Off while a dialog covers the page: the tooltip is the topmost layer and would hide it. */
  tooltipAllowed?: boolean;
}

export function ShopItemCard({ item, onBuy, buyLabel, tooltipAllowed = true }: Props) {
  const card = useRef<HTMLDivElement>(null);
  const [hover, setHover] = useState(false);
  const deliverable = item.deliverable !== false;
  return (
    <div
      ref={card}
      className="flex gap-3 rounded-xl border border-neutral-800/80 bg-stone-950/70 p-4"
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => setHover(false)}
      data-testid={`shop-item-${item.id}`}
      data-entry={String(item.id)}
    >
      <PictureOr
        src={item.imageUrl}
        fallback={
          <div
            className="flex h-14 w-14 shrink-0 items-center justify-center overflow-hidden rounded-md border border-neutral-700 bg-neutral-900 text-[10px] text-neutral-400"
            data-testid="shop-item-noimage"
          >
            {item.itemEntry === null || item.itemEntry === undefined ? "#?" : `#${item.itemEntry}`}
          </div>
        }
        alt=""
        className="h-14 w-14 shrink-0 rounded-md border border-neutral-700 object-cover"
        testId="shop-item-image"
      />
      <div className="flex min-w-0 flex-1 flex-col gap-2">
        <div>
          <div className="font-bold text-neutral-100">{item.name}</div>
          {item.description ? <p className="line-clamp-2 text-xs text-neutral-400">{item.description}</p> : null}
        </div>
        <div className="mt-auto flex items-center gap-2">
          {item.priceVp > 0 ? (
            <span
              className="rounded bg-orange-500/15 px-2 py-0.5 text-xs font-semibold text-orange-300"
              data-testid="price-vp"
            >
              {item.priceVp} VP
            </span>
          ) : null}
          {item.priceDp > 0 ? (
            <span
              className="rounded bg-amber-500/15 px-2 py-0.5 text-xs font-semibold text-amber-300"
              data-testid="price-dp"
            >
              {item.priceDp} DP
            </span>
          ) : null}
          <button
            type="button"
            className="btn-primary ml-auto px-3 py-1.5 text-xs"
            onClick={onBuy}
            disabled={!deliverable}
            title={deliverable ? undefined : "This shop item has no delivery method configured"}
            data-testid="shop-buy"
          >
            {buyLabel}
          </button>
        </div>
      </div>
      {hover && tooltipAllowed && item.itemEntry !== null && item.itemEntry !== undefined ? (
        <ItemTooltip itemId={item.itemEntry} anchor={card} />
      ) : null}
    </div>
  );
}
