import { useMemo, useRef } from "react";
import { openLinkOutside, sanitizeHtml } from "../../api/safeHtml";
import { useTranslate } from "../../i18n/useTranslate";
import { useKeyboardScrolling } from "./useKeyboardScrolling";

interface Props {
  html: string | null | undefined;
  className?: string;
  as?: "div" | "span";
}

/**
 * Renders web-site HTML through the allow-list, in a box that contains it (`server-html`); its
 * links open in the system browser, and what scrolls sideways in it can be scrolled from the
 * keyboard.
 */
export function SafeHtml({ html, className, as = "div" }: Props) {
  const t = useTranslate();
  const markup = useMemo(() => ({ __html: sanitizeHtml(html) }), [html]);
  const box = useRef<HTMLDivElement & HTMLSpanElement>(null);
  useKeyboardScrolling(box, markup, t("common.scrollsSideways"));
  const Tag = as;
  return (
    <Tag
      ref={box}
      className={className ? `server-html ${className}` : "server-html"}
      onClick={openLinkOutside}
      onAuxClick={openLinkOutside}
      dangerouslySetInnerHTML={markup}
    />
  );
}
