// Every German text of the interface, grouped by page.

import nav from "./nav";
import locale from "./locale";
import settings from "./settings";
import common from "./common";
import home from "./home";
import installSetup from "./installSetup";
import widget from "./widget";
import characters from "./characters";
import armory from "./armory";
import mplus from "./mplus";
import login from "./login";
import install from "./install";
import transmog from "./transmog";
import pulse from "./pulse";
import vote from "./vote";
import shop from "./shop";
import addons from "./addons";
import changelog from "./changelog";
import leaderboards from "./leaderboards";
import admin from "./admin";
import lb from "./lb";
import session from "./session";

export const de = {
  ...nav,
  ...locale,
  ...settings,
  ...common,
  ...home,
  ...installSetup,
  ...widget,
  ...characters,
  ...armory,
  ...mplus,
  ...login,
  ...install,
  ...transmog,
  ...pulse,
  ...vote,
  ...shop,
  ...addons,
  ...changelog,
  ...leaderboards,
  ...admin,
  ...lb,
  ...session,
};
