import { useRef, type ReactNode } from "react";
import { useTranslate } from "../../i18n/useTranslate";
import { useScrollArea } from "./useScrollArea";

interface Props {
  className: string;
  /** Names the box as a Tab stop; by default the common name of a scrolling area. */
  label?: string;
  testId?: string;
  children: ReactNode;
}

/** A box that scrolls its content (its class says how): kept within its content and reachable by keyboard. */
export function ScrollBox({ className, label, testId, children }: Props) {
  const t = useTranslate();
  const box = useRef<HTMLDivElement>(null);
  useScrollArea(box, label ?? t("common.scrollArea"));
  return (
    <div ref={box} className={className} data-testid={testId}>
      {children}
    </div>
  );
}
