// The transmog page's state: the wishlist (the server's), the item search and the open sources.

import { useCallback, useEffect, useRef, useState } from "react";
import { cmsApi } from "../../api/cms";
import { useIsShown } from "../common/useLiveEffect";
import { useNewestRequest } from "../common/useNewestRequest";
import type { ItemSource, ItemSummary } from "./types";
import { entriesWith } from "../common/entriesWith";

export function useTransmog() {
  const [wishlist, setWishlist] = useState<ItemSummary[]>([]);
  const [search, setSearch] = useState("");
  const [results, setResults] = useState<ItemSummary[]>([]);
  const [searching, setSearching] = useState(false);
  const [openSourcesId, setOpenSourcesId] = useState<number | null>(null);
  const [sources, setSources] = useState<ItemSource[]>([]);
  const [error, setError] = useState<string | null>(null);
  const isShown = useIsShown();
  // Each kind of request keeps its own order: only the newest search, wishlist load or sources
  // request may change what the page shows, so a slow earlier reply never replaces a later one.
  const beginSearch = useNewestRequest();
  const beginWishlistLoad = useNewestRequest();
  const beginSources = useNewestRequest();
  const openRef = useRef<number | null>(null);

  const fail = useCallback(
    (e: unknown) => {
      if (isShown()) setError(String(e));
    },
    [isShown],
  );

  const loadWishlist = useCallback(async () => {
    const isNewest = beginWishlistLoad();
    try {
      const reply = await cmsApi.wishlist();
      if (isNewest()) setWishlist(entriesWith(reply.items, "id"));
    } catch (e) {
      if (isNewest()) fail(e);
    }
  }, [fail, beginWishlistLoad]);

  useEffect(() => {
    void loadWishlist();
  }, [loadWishlist]);

  const changeSearch = useCallback(
    async (text: string) => {
      const isNewest = beginSearch();
      setSearch(text);
      setError(null);
      if (text.trim().length < 2) {
        setResults([]);
        setSearching(false);
        return;
      }
      setSearching(true);
      try {
        const reply = await cmsApi.searchItems(text);
        if (isNewest()) setResults(entriesWith(reply.items, "id"));
      } catch (e) {
        if (isNewest()) fail(e);
      } finally {
        if (isNewest()) setSearching(false);
      }
    },
    [fail, beginSearch],
  );

  const clearSearch = useCallback(() => {
    beginSearch();
    setSearch("");
    setResults([]);
    setSearching(false);
  }, [beginSearch]);

  const add = useCallback(
    async (item: ItemSummary) => {
      try {
        await cmsApi.addToWishlist(item.id);
      } catch (e) {
        fail(e);
        return;
      }
      await loadWishlist();
    },
    [fail, loadWishlist],
  );

  const remove = useCallback(
    async (item: ItemSummary) => {
      try {
        await cmsApi.removeFromWishlist(item.id);
      } catch (e) {
        fail(e);
        return;
      }
      await loadWishlist();
    },
    [fail, loadWishlist],
  );

  const toggleSources = useCallback(
    async (item: ItemSummary) => {
      if (openRef.current === item.id) {
        openRef.current = null;
        setOpenSourcesId(null);
        setSources([]);
        return;
      }
      const isNewest = beginSources();
      try {
        const reply = await cmsApi.itemSources(item.id);
        if (!isNewest()) return;
        openRef.current = item.id;
        setOpenSourcesId(item.id);
        setSources(reply.sources);
      } catch (e) {
        if (isNewest()) fail(e);
      }
    },
    [fail, beginSources],
  );

  return {
    wishlist,
    search,
    results,
    searching,
    openSourcesId,
    sources,
    error,
    changeSearch,
    clearSearch,
    add,
    remove,
    toggleSources,
  };
}
