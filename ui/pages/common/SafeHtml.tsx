import { useMemo } from "react";
import { openLinkOutside, sanitizeHtml } from "../../api/safeHtml";

interface Props {
  html: string | null | undefined;
  className?: string;
  as?: "div" | "span";
}

/**
 * Renders web-site HTML through the allow-list, in a box that contains it (`server-html`); its
 * links open in the system browser.
 */
export function SafeHtml({ html, className, as = "div" }: Props) {
  const markup = useMemo(() => ({ __html: sanitizeHtml(html) }), [html]);
  const Tag = as;
  return (
    <Tag
      className={className ? `server-html ${className}` : "server-html"}
      onClick={openLinkOutside}
      onAuxClick={openLinkOutside}
      dangerouslySetInnerHTML={markup}
    />
  );
}
