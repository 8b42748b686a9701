export type TranslateParams = Record<string, unknown>;

/**
 * Fills {name} placeholders from params in one left-to-right pass. A placeholder without a value
 * stays as it is; inserted values are not scanned again.
 */
export function interpolate(text: string, params?: TranslateParams): string {
  if (!params) return text;
  return text.replace(/\{(\w+)\}/g, (whole, name: string) => {
    if (!Object.prototype.hasOwnProperty.call(params, name) || params[name] === undefined) return whole;
    return String(params[name]);
  });
}
