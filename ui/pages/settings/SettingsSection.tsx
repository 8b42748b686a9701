import type { ReactNode } from "react";

/** A framed block with a small grey heading above its children. */
export function SettingsSection({ title, children, testId }: { title: string; children: ReactNode; testId?: string }) {
  return (
    <section className="panel" data-testid={testId}>
      <h2 className="mb-3 text-sm font-semibold text-neutral-400">{title}</h2>
      {children}
    </section>
  );
}

/** A framed block with a small upper-case heading and a one-paragraph description. */
export function DescribedSection({
  heading,
  description,
  children,
  testId,
}: {
  heading: string;
  description: string;
  children: ReactNode;
  testId?: string;
}) {
  return (
    <section className="panel" data-testid={testId}>
      <h2 className="text-xs font-semibold uppercase tracking-[0.2em] text-neutral-500">{heading}</h2>
      <p className="mb-3 mt-1 text-sm text-neutral-400">{description}</p>
      {children}
    </section>
  );
}

/** A choice card: highlighted while selected. */
export function choiceClass(selected: boolean): string {
  return `flex items-center gap-3 rounded-xl border px-4 py-3 text-left transition ${
    selected
      ? "border-amber-500/70 bg-amber-500/10 text-amber-100"
      : "border-neutral-800 bg-neutral-900/60 text-neutral-300 hover:border-neutral-600"
  }`;
}
