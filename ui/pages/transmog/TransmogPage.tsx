import { useRef } from "react";
import { useTranslate } from "../../i18n/useTranslate";
import { ActionButton } from "../common/ActionButton";
import { landing, useFocusRegion } from "../common/focusRule";
import { ItemIcon } from "./ItemIcon";
import { qualityNameColor } from "./quality";
import type { ItemSource, ItemSummary } from "./types";
import { useTransmog } from "./useTransmog";

function ItemLine({ item }: { item: ItemSummary }) {
  return (
    <div className="min-w-0 flex-1">
      <div className="truncate font-semibold" style={{ color: qualityNameColor(item.quality) }} data-testid="item-name">
        {item.name}
      </div>
      <div className="text-xs text-neutral-500">{itemLevelLine(item)}</div>
    </div>
  );
}

const joined = (parts: Array<string | undefined>): string => parts.filter((p) => p).join(" · ");

/** "iLvl {ilvl} · {type}"; a part the site left out is left out. */
function itemLevelLine(item: Pick<ItemSummary, "ilvl" | "type">): string {
  return joined([item.ilvl === undefined ? undefined : `iLvl ${item.ilvl}`, item.type]);
}

export function sourceLine(source: ItemSource): string {
  const chance = typeof source.dropChance === "number" && source.dropChance !== 0 ? `${source.dropChance}%` : undefined;
  const where = source.zone ? `${source.name ?? ""} (${source.zone})`.trim() : source.name;
  return joined([source.type, where, chance]);
}

/** The player's transmog wishlist with an item search and where each item comes from. */
export default function TransmogPage() {
  const t = useTranslate();
  const s = useTransmog();
  // Each list hands the focus to its own place when the entry that held it goes: the search field
  // when the results are cleared; a removed wishlist item's place, which no key presses (the row
  // that took it, else the list, or the empty list's box), so a second Enter never acts on an
  // item the player did not choose and the view stays where the player was.
  const searchPanel = useRef<HTMLElement>(null);
  const searchField = useRef<HTMLInputElement>(null);
  useFocusRegion(searchPanel, { first: () => searchField.current });
  const wishlistPanel = useRef<HTMLElement>(null);
  const wishlistBox = useRef<HTMLElement>(null);
  const removedAt = useRef(0);
  useFocusRegion(wishlistPanel, {
    first: () => landing(wishlistBox.current),
    next: (pressed) => {
      if (pressed.getAttribute("data-testid") !== "wishlist-remove") return undefined;
      const rows = wishlistBox.current?.querySelectorAll<HTMLElement>(":scope > [data-entry]") ?? [];
      return landing(rows[Math.min(removedAt.current, rows.length - 1)] ?? wishlistBox.current);
    },
  });

  return (
    <div className="mx-auto max-w-4xl space-y-6" data-testid="transmog-page">
      <h1 className="font-display text-3xl font-semibold text-amber-100">{t("transmog.title")}</h1>
      {s.error !== null && (
        <div
          role="alert"
          data-testid="transmog-error"
          className="rounded-lg border border-red-800/70 bg-red-950/50 p-3 text-sm text-red-300"
        >
          {s.error}
        </div>
      )}

      <section ref={searchPanel} className="rounded-xl border border-neutral-800 bg-neutral-950/60 p-5">
        <label className="block">
          <span className="mb-2 block text-[11px] font-semibold uppercase tracking-[0.2em] text-neutral-400">
            {t("transmog.findItems")}
          </span>
          <span className="relative block">
            <input
              ref={searchField}
              type="text"
              data-testid="transmog-search"
              value={s.search}
              placeholder={t("transmog.searchPlaceholder")}
              onChange={(e) => void s.changeSearch(e.target.value)}
              className="w-full rounded-lg border border-neutral-700 bg-neutral-900 px-3 py-2 pr-9 text-sm text-neutral-100 placeholder:text-neutral-600 focus:border-amber-500/60 focus:outline-none"
            />
            {s.search !== "" && (
              <button
                type="button"
                aria-label={t("transmog.clearSearch")}
                onClick={s.clearSearch}
                className="absolute inset-y-0 right-2 my-auto h-6 w-6 rounded text-neutral-500 hover:text-neutral-200"
              >
                ✕
              </button>
            )}
          </span>
        </label>
        {s.searching && <p className="mt-2 text-xs text-neutral-500">{t("transmog.searching")}</p>}
        {s.results.length > 0 && (
          <div className="mt-4" data-testid="search-results">
            <div className="mb-2 flex items-center justify-between text-xs text-neutral-400">
              <span data-testid="results-count">
                {s.results.length === 1
                  ? t("transmog.results.one", { count: 1 })
                  : t("transmog.results.many", { count: s.results.length })}
              </span>
              <button type="button" className="text-neutral-400 hover:text-neutral-200" onClick={s.clearSearch}>
                {t("transmog.close")}
              </button>
            </div>
            <ul className="divide-y divide-neutral-800/70">
              {s.results.map((item) => (
                <li
                  key={item.id}
                  className="flex items-center gap-3 py-2"
                  data-testid="result-row"
                  data-entry={item.id}
                >
                  <ItemIcon item={item} size={40} />
                  <ItemLine item={item} />
                  <ActionButton
                    className="shrink-0 rounded-lg border border-amber-600/50 bg-amber-500/10 px-3 py-1 text-xs font-semibold text-amber-300 hover:bg-amber-500/20 disabled:cursor-wait disabled:opacity-50"
                    onPress={() => s.add(item)}
                    data-testid="result-add"
                  >
                    {t("transmog.add")}
                  </ActionButton>
                </li>
              ))}
            </ul>
          </div>
        )}
      </section>

      <section ref={wishlistPanel}>
        <h2
          className="mb-3 text-[11px] font-semibold uppercase tracking-[0.2em] text-neutral-400"
          id="wishlist-heading"
          data-testid="wishlist-heading"
        >
          {t("transmog.onWishlist", { count: s.wishlist.length })}
        </h2>
        {s.wishlist.length === 0 ? (
          <div
            ref={(el) => {
              wishlistBox.current = el;
            }}
            className="rounded-xl border border-dashed border-neutral-700 p-8 text-center text-sm text-neutral-500"
            data-testid="wishlist-empty"
          >
            {t("transmog.empty")}
          </div>
        ) : (
          <ul
            ref={(el) => {
              wishlistBox.current = el;
            }}
            aria-labelledby="wishlist-heading"
            className="space-y-2"
            data-testid="wishlist"
          >
            {s.wishlist.map((item, index) => (
              <li
                key={item.id}
                data-testid="wishlist-item"
                data-entry={item.id}
                className="rounded-xl border border-neutral-800 bg-neutral-950/60 p-3"
              >
                <div className="flex items-center gap-3">
                  <ItemIcon item={item} size={48} />
                  <ItemLine item={item} />
                  <button
                    type="button"
                    className="shrink-0 rounded-lg border border-neutral-700 px-3 py-1 text-xs font-semibold text-neutral-300 hover:text-neutral-100"
                    onClick={() => void s.toggleSources(item)}
                  >
                    {t("transmog.where")}
                  </button>
                  <ActionButton
                    className="shrink-0 rounded-lg border border-red-800/60 px-3 py-1 text-xs font-semibold text-red-400 hover:bg-red-950/50 disabled:cursor-wait disabled:opacity-50"
                    onPress={() => {
                      removedAt.current = index;
                      return s.remove(item);
                    }}
                    data-testid="wishlist-remove"
                  >
                    {t("transmog.remove")}
                  </ActionButton>
                </div>
                {s.openSourcesId === item.id && (
                  <ul
                    className="mt-3 space-y-1 border-t border-neutral-800 pt-3 text-xs text-neutral-400"
                    data-testid="item-sources"
                  >
                    {s.sources.length === 0 ? (
                      <li>{t("transmog.noSources")}</li>
                    ) : (
                      s.sources.map((source, i) => (
                        <li key={i} data-testid="source-line">
                          {sourceLine(source)}
                        </li>
                      ))
                    )}
                  </ul>
                )}
              </li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}
