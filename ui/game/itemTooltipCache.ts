// Item tooltip HTML for the life of the page process: filled by the first reply with HTML for an
// item, read by every tooltip (armory and shop), never cleared. Keyed by the id's text so that 52
// and "52" are one item.

export const itemTooltipCache = new Map<string, string>();
