// Field readers for web API replies. The web site is another program: a field may come as the
// wrong type, a number as text, a list as an object or an entry as null. Each reader turns what
// came into what the pages expect, or into "absent", and never fails; a page then shows the
// fallback it has for a missing value.

import * as v from "valibot";

type Rec = Record<string, unknown>;

const isRecord = (value: unknown): value is Rec => typeof value === "object" && value !== null && !Array.isArray(value);

/** A text; anything that is not a string (an object, a number, null) reads as absent. */
export const text = () => v.fallback(v.optional(v.string()), undefined);

/** A text shown as the site sends it: a string, or a number written as text. */
export const shownText = () =>
  v.fallback(v.optional(v.union([v.string(), v.pipe(v.number(), v.finite(), v.transform(String))])), undefined);

const numeric = v.union([
  v.pipe(v.number(), v.finite()),
  v.pipe(v.string(), v.trim(), v.decimal(), v.transform(Number)),
]);

/** A number; numeric text ("85") reads as that number; anything else reads as absent. */
export const num = () => v.fallback(v.optional(numeric), undefined);

/** A number that counts as `missing` when absent (a price, a count the page adds up). */
export const numOr = (missing: number) => v.fallback(v.optional(numeric, missing), missing);

/** A number, null kept as null (the site's "none", e.g. a shop service without a game item). */
export const numOrNull = () => v.fallback(v.nullish(numeric), undefined);

/** A flag: only `true` is true ("false", 1 or "yes" are not). */
export const flag = () =>
  v.optional(
    v.pipe(
      v.unknown(),
      v.transform((value) => value === true),
    ),
    false,
  );

/**
 * An identity the site compares or sends back as it came (list keys, ids): a string or a number
 * unchanged; anything else reads as absent.
 */
export const key = () => v.fallback(v.optional(v.union([v.string(), v.pipe(v.number(), v.finite())])), undefined);

/** A record read by its fields; a reply that is no record at all reads as an empty one. */
export function record<const E extends v.ObjectEntries>(entries: E) {
  return v.optional(
    v.pipe(
      v.unknown(),
      v.transform((value): Rec => (isRecord(value) ? value : {})),
      v.object(entries),
    ),
    {},
  );
}

/** A record that may be left out: anything that is not a record reads as absent. */
export function optionalRecord<const E extends v.ObjectEntries>(entries: E) {
  return v.optional(
    v.pipe(
      v.unknown(),
      v.transform((value): Rec | undefined => (isRecord(value) ? value : undefined)),
      v.optional(v.object(entries)),
    ),
  );
}

/** A list of records in reply order; entries that are not records are dropped, a non-list is empty. */
export function list<const S extends v.GenericSchema>(entry: S) {
  return v.optional(
    v.pipe(
      v.unknown(),
      v.transform((value): Rec[] => (Array.isArray(value) ? value.filter(isRecord) : [])),
      v.array(entry),
    ),
    [],
  );
}

/** A list that may be left out: a non-list reads as absent, a list as with `list`. */
export function optionalList<const S extends v.GenericSchema>(entry: S) {
  return v.optional(
    v.pipe(
      v.unknown(),
      v.transform((value): Rec[] | undefined => (Array.isArray(value) ? value.filter(isRecord) : undefined)),
      v.optional(v.array(entry)),
    ),
  );
}
