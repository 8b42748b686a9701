import { useLayoutEffect, useRef, useState, type RefObject } from "react";
import { createPortal } from "react-dom";
import { cmsApi } from "../../api/cms";
import { itemTooltipCache } from "../../game/itemTooltipCache";
import { SafeHtml } from "../common/SafeHtml";
import { useLiveEffect } from "../common/useLiveEffect";
import { OFF_SCREEN, placeTooltip } from "./tooltipPlacement";

interface Props {
  itemId: number | string;
  anchor: RefObject<HTMLElement | null>;
}

/**
 * An item's tooltip beside its anchor, in a layer above the page. Asks the web site once per item
 * for the life of the page process; a failed or empty reply shows nothing and is asked again next
 * time.
 */
export function ItemTooltip({ itemId, anchor }: Props) {
  const key = String(itemId);
  const [fetched, setFetched] = useState<{ key: string; html: string } | null>(null);
  const [position, setPosition] = useState(OFF_SCREEN);
  const box = useRef<HTMLDivElement>(null);

  useLiveEffect(
    (isLive) => {
      if (itemTooltipCache.has(key)) return;
      cmsApi
        .itemTooltip(itemId)
        .then((reply) => {
          const html = reply.html;
          if (!isLive() || !html) return;
          itemTooltipCache.set(key, html);
          setFetched({ key, html });
        })
        .catch(() => {});
    },
    [key, itemId],
  );

  const html = itemTooltipCache.get(key) ?? (fetched?.key === key ? fetched.html : null);

  useLayoutEffect(() => {
    setPosition(OFF_SCREEN);
    if (!html || !box.current || !anchor.current) return;
    const a = anchor.current.getBoundingClientRect();
    const b = box.current.getBoundingClientRect();
    setPosition(placeTooltip(a, { width: b.width, height: b.height }, window.innerWidth, window.innerHeight));
  }, [html, anchor]);

  if (!html) return null;
  return createPortal(
    <div
      ref={box}
      className="wh-tooltip"
      role="tooltip"
      data-testid="item-tooltip"
      style={{
        position: "fixed",
        zIndex: 99999,
        maxWidth: 380,
        pointerEvents: "none",
        left: position.left,
        top: position.top,
      }}
    >
      <SafeHtml html={html} />
    </div>,
    document.body,
  );
}
