import { useCallback } from "react";
import { useLocaleStore } from "../stores/locale";
import { Dictionary, type TranslationKey } from "./dictionary";
import { interpolate, type TranslateParams } from "./interpolate";

export type Translate = (key: TranslationKey | (string & {}), params?: TranslateParams) => string;

/** Looks a key up in the given language, then in English, then falls back to the key itself. */
export function translate(locale: string, key: string, params?: TranslateParams): string {
  const dict = Dictionary[locale] ?? Dictionary.en;
  const text = dict[key] ?? Dictionary.en[key] ?? key;
  return interpolate(text, params);
}

/** The translate function of the current interface language; redraws the caller when it changes. */
export function useTranslate(): Translate {
  const locale = useLocaleStore((s) => s.locale);
  return useCallback((key, params) => translate(locale, key, params), [locale]);
}
