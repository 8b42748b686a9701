// The transmog page's state: the wishlist (the server's), the item search and the open sources.

import { useCallback, useEffect, useRef, useState } from "react";
import { cmsApi } from "../../api/cms";
import { useIsShown } from "../common/useLiveEffect";
import type { ItemSource, ItemSummary } from "./types";

const items = (reply: unknown): ItemSummary[] => {
  const list = (reply as { items?: unknown } | null)?.items;
  return Array.isArray(list) ? (list as ItemSummary[]) : [];
};

export function useTransmog() {
  const [wishlist, setWishlist] = useState<ItemSummary[]>([]);
  const [search, setSearch] = useState("");
  const [results, setResults] = useState<ItemSummary[]>([]);
  const [searching, setSearching] = useState(false);
  const [openSourcesId, setOpenSourcesId] = useState<number | null>(null);
  const [sources, setSources] = useState<ItemSource[]>([]);
  const [error, setError] = useState<string | null>(null);
  const isShown = useIsShown();
  // Every change of the search text takes a new number; only the reply to the newest search may
  // change the results, so a slow earlier reply never replaces a later one.
  const searchSeq = useRef(0);
  const openRef = useRef<number | null>(null);

  const fail = useCallback((e: unknown) => {
    if (isShown()) setError(String(e));
  }, [isShown]);

  const loadWishlist = useCallback(async () => {
    try {
      const reply = await cmsApi.wishlist();
      if (isShown()) setWishlist(items(reply));
    } catch (e) {
      fail(e);
    }
  }, [fail, isShown]);

  useEffect(() => {
    void loadWishlist();
  }, [loadWishlist]);

  const changeSearch = useCallback(
    async (text: string) => {
      const seq = ++searchSeq.current;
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
        if (isShown() && seq === searchSeq.current) setResults(items(reply));
      } catch (e) {
        if (seq === searchSeq.current) fail(e);
      } finally {
        if (isShown() && seq === searchSeq.current) setSearching(false);
      }
    },
    [fail],
  );

  const clearSearch = useCallback(() => {
    searchSeq.current += 1;
    setSearch("");
    setResults([]);
    setSearching(false);
  }, []);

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
      try {
        const reply = (await cmsApi.itemSources(item.id)) as { sources?: unknown } | null;
        if (!isShown()) return;
        openRef.current = item.id;
        setOpenSourcesId(item.id);
        setSources(Array.isArray(reply?.sources) ? (reply.sources as ItemSource[]) : []);
      } catch (e) {
        fail(e);
      }
    },
    [fail],
  );

  return { wishlist, search, results, searching, openSourcesId, sources, error, changeSearch, clearSearch, add, remove, toggleSources };
}
