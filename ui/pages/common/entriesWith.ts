// The entries of a reply list that a page can use: those the site sent with the fields the page
// names, sends back or places them by.

/** `T` with `K` known to be sent. */
export type With<T, K extends keyof T> = T & { [P in K]-?: Exclude<T[P], undefined | null> };

const sent = (value: unknown) => value !== undefined && value !== null && value !== "";

/**
 * The entries whose `fields` the site sent (none absent, null or an empty text), typed so; the
 * others are left out, as the page could neither tell them apart nor send them back.
 */
export function entriesWith<T, K extends keyof T>(entries: readonly T[], ...fields: K[]): Array<With<T, K>> {
  return entries.filter((entry): entry is With<T, K> => fields.every((field) => sent(entry[field])));
}
