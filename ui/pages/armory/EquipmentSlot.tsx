import { useRef, useState } from "react";
import { qualityColor, slotInfo } from "../../game/gameTables";
import { itemPageUrl, slotPlaceholderUrl } from "../../game/pictures";
import { PictureOr } from "../common/PictureOr";
import { ItemTooltip } from "./ItemTooltip";
import { OutsideLink } from "./OutsideLink";
import type { EquipmentEntry } from "./profile";

interface Props {
  slotId: number;
  item: EquipmentEntry | undefined;
  icons: ReadonlyMap<number, string>;
}

/** True for an item the web site has no name for: empty, or "Item #" and digits only. */
export function isUnnamedItem(name: string | null | undefined): boolean {
  return !name || /^Item #\d+$/.test(name);
}

export function EquipmentSlot({ slotId, item, icons }: Props) {
  const label = slotInfo(slotId)?.label ?? `Slot ${slotId}`;
  const anchor = useRef<HTMLAnchorElement>(null);
  const [hover, setHover] = useState(false);

  if (!item) {
    return (
      <div
        className="h-14 w-14 rounded-md"
        style={{ background: "#111", border: "2px solid #2a2a2a" }}
        title={`${label}: Empty`}
        data-testid={`slot-${slotId}`}
      />
    );
  }

  const picture = icons.get(item.itemEntry);
  const border = qualityColor(item.quality);
  const placeholder = slotPlaceholderUrl(slotId);
  const name = typeof item.name === "string" ? item.name : "";
  const unnamed = isUnnamedItem(name);
  return (
    <span className="relative block" onMouseEnter={() => setHover(true)} onMouseLeave={() => setHover(false)}>
      <OutsideLink
        href={itemPageUrl(item.itemEntry)}
        label={`${label}: ${name || `Item #${item.itemEntry}`}`}
        className="block h-14 w-14 overflow-hidden rounded-md"
        testId={`slot-${slotId}`}
      >
        <span
          ref={anchor}
          className="block h-full w-full"
          style={{ background: "#1c1a14", border: `2px solid ${border}`, borderRadius: 6 }}
        >
          <PictureOr
            src={picture}
            fallback={
              placeholder ? (
                <img
                  src={placeholder}
                  alt=""
                  className="h-full w-full object-cover"
                  style={{ opacity: unnamed ? 0.25 : 0.6 }}
                  data-testid="slot-placeholder"
                />
              ) : null
            }
            alt=""
            className="h-full w-full object-cover"
            testId="slot-icon"
          />
        </span>
      </OutsideLink>
      {hover ? <ItemTooltip itemId={item.itemEntry} anchor={anchor} /> : null}
    </span>
  );
}
