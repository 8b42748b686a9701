interface Props {
  label: string;
  value: number | undefined;
  accent?: "violet" | "amber";
  testId?: string;
}

/** A label in small capitals over a number grouped as the webview's locale writes it. */
export function StatCard({ label, value, accent, testId }: Props) {
  const tinted = accent === "violet" || accent === "amber";
  return (
    <div
      className={
        tinted
          ? "rounded-xl border border-amber-500/40 bg-amber-500/10 p-4"
          : "rounded-xl border border-neutral-800 bg-stone-950/70 p-4"
      }
      data-testid={testId}
    >
      <div className="text-[11px] uppercase tracking-wider text-neutral-400">{label}</div>
      <div
        className={tinted ? "text-2xl font-bold text-amber-200" : "text-2xl font-bold text-neutral-100"}
        data-testid={testId ? `${testId}-value` : undefined}
      >
        {new Intl.NumberFormat().format(typeof value === "number" ? value : 0)}
      </div>
    </div>
  );
}
