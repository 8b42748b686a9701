import type { ReactNode } from "react";

interface Props {
  title: string;
  children: ReactNode;
  testId?: string;
  className?: string;
}

/** The frame every home widget is drawn in. */
export function WidgetCard({ title, children, testId, className = "" }: Props) {
  return (
    <section
      data-testid={testId}
      className={`flex min-w-0 flex-col rounded-xl border border-neutral-800/80 bg-neutral-950/60 p-4 backdrop-blur-sm ${className}`}
    >
      <h2 className="mb-3 text-[11px] font-semibold uppercase tracking-[0.2em] text-neutral-400">{title}</h2>
      <div className="min-w-0 flex-1">{children}</div>
    </section>
  );
}
