// The item records of the transmog page, as their reply shapes read them.

import type { ItemSummary as ItemEntry } from "../../api/cmsTypes";
import type { With } from "../common/entriesWith";

export type { ItemEntry };
export type { ItemSource } from "../../api/cmsTypes";

/** An item the page can add, remove and ask the sources of: one the site sent with its id. */
export type ItemSummary = With<ItemEntry, "id">;
