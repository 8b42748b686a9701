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
 * Gives each picture of the tooltip's HTML the height its `height` attribute names, in pixels.
 * Every style rule outranks that attribute, and the page's base style gives pictures an automatic
 * height (so that one shrunk to its box keeps its proportions): without this an icon drawn at
 * 16 px by its HTML would show at its file's own size. Through the element's style, which the
 * page's content policy allows where a style attribute in the HTML would be refused.
 */
function keepGivenHeights(root: HTMLElement) {
  for (const picture of root.querySelectorAll<HTMLElement>("img[height], video[height]")) {
    const height = picture.getAttribute("height")?.trim() ?? "";
    if (/^\d+(\.\d+)?$/.test(height)) picture.style.height = `${height}px`;
  }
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
    keepGivenHeights(box.current);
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
