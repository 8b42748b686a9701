import type { MouseEvent, ReactNode } from "react";
import { openExternal } from "../../api/facilities";

interface Props {
  /** None when the site sent no id to build it from: the content is then shown without a link. */
  href: string | undefined;
  label?: string;
  title?: string;
  className?: string;
  children: ReactNode;
  testId?: string;
  /** The entry's key, in a list of links that look alike. */
  entry?: string;
}

/**
 * A link to an outside site (item and spell pages). A click never navigates the launcher's window
 * or opens a window of its own: the address goes to the system browser.
 */
export function OutsideLink({ href, label, title, className, children, testId, entry }: Props) {
  if (href === undefined)
    return (
      <span aria-label={label} title={title} className={className} data-testid={testId}>
        {children}
      </span>
    );
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    openExternal(href).catch((e) => console.warn("could not open link:", e));
  };
  return (
    <a
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      referrerPolicy="no-referrer"
      aria-label={label}
      title={title}
      className={className}
      onClick={open}
      onAuxClick={open}
      data-testid={testId}
      data-entry={entry}
    >
      {children}
    </a>
  );
}
