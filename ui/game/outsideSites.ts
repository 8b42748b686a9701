// The two outside sites the interface points at: the game-icon picture service and the item
// database whose item and spell pages open in the system browser. A test build fetches icons from
// its loopback web site instead, so no test reaches past 127.0.0.1.

import { appConfig } from "../config";

const GAME_ICON_ORIGIN = "https://wow.zamimg.com";
const ITEM_DATABASE_ORIGIN = "https://www.wowhead.com";

export function gameIconOrigin(): string {
  return appConfig.mode === "test" ? appConfig.cmsBase : GAME_ICON_ORIGIN;
}

export function itemDatabaseOrigin(): string {
  return ITEM_DATABASE_ORIGIN;
}
