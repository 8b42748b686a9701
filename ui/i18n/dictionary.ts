// The dictionary: English and German texts under the same dotted keys.

import { en } from "./en";
import { de } from "./de";

export type TranslationKey = keyof typeof en;

export const Dictionary: Record<string, Record<string, string>> = { en, de };
