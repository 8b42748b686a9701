interface Props {
  active: boolean;
  onClick: () => void;
  label: string;
  /** The category's id, which tells its pill apart from the others (none for "All"). */
  entry?: string;
}

export function CategoryPill({ active, onClick, label, entry }: Props) {
  return (
    <button
      type="button"
      onClick={onClick}
      aria-pressed={active}
      className={
        active
          ? "rounded-full border border-amber-400 bg-amber-500/20 px-3 py-1 text-xs font-semibold text-amber-200"
          : "rounded-full border border-neutral-700 bg-neutral-900/70 px-3 py-1 text-xs text-neutral-300 hover:border-neutral-500"
      }
      data-testid="category-pill"
      data-entry={entry}
    >
      {label}
    </button>
  );
}
