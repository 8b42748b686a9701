// The interface language, kept in local storage under "brisvale.i18n" as
// {"state": {"locale", "hasChosen"}, "version": 0}. A record of another version is not used.

import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";

export type UiLocale = "en" | "de";

export interface LocaleState {
  locale: UiLocale | string;
  hasChosen: boolean;
  setLocale: (locale: UiLocale | string) => void;
  resetChoice: () => void;
}

export const LOCALE_KEY = "brisvale.i18n";

export const useLocaleStore = create<LocaleState>()(
  persist(
    (set) => ({
      locale: "en",
      hasChosen: false,
      setLocale: (locale) => set({ locale, hasChosen: true }),
      resetChoice: () => set({ hasChosen: false }),
    }),
    {
      name: LOCALE_KEY,
      version: 0,
      storage: createJSONStorage(() => window.localStorage),
      partialize: (s) => ({ locale: s.locale, hasChosen: s.hasChosen }),
    },
  ),
);
