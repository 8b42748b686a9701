import { PictureOr } from "../common/PictureOr";
import { qualityRingColor } from "./quality";
import type { ItemSummary } from "./types";

/** An item's picture in its quality ring; its initial once the picture is missing or failed. */
export function ItemIcon({ item, size = 40 }: { item: ItemSummary; size?: number }) {
  const ring = qualityRingColor(item.quality);
  return (
    <span
      data-testid="item-icon"
      className="inline-flex shrink-0 items-center justify-center overflow-hidden rounded-md bg-neutral-900"
      style={{ width: size, height: size, boxShadow: `0 0 0 1px ${ring}` }}
    >
      <PictureOr
        src={item.iconUrl}
        fallback={
          <span className="font-semibold text-neutral-400">
            {String(item.name ?? "")
              .trim()
              .charAt(0)
              .toUpperCase()}
          </span>
        }
        alt=""
        className="h-full w-full object-cover"
      />
    </span>
  );
}
