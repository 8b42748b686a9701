// The web API client: every web-site request of every page goes through cmsRequest, which calls
// the native gateway with the site's origin; pages reach the web API only through cmsApi.

import { appConfig } from "../config";
import { isCurrentSession, sessionMark, useAuthStore, type SessionMark } from "../stores/auth";
import { invokeCommand } from "./bridge";
import type { JsonValue, LoginResult, NativeLoginResult } from "./types";
import type * as v from "valibot";
import type * as T from "./cmsTypes";
import type { AffixRotation } from "./cmsTypes";
import { loadAffixRotation } from "./cmsAffixes";
import * as R from "./cmsReplies";

export type HttpMethod = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

/** True for a failure that means the web session is over. */
export function isSessionEndingError(error: unknown): boolean {
  const text = String(error);
  return text.includes("CMS returned 401") || text.toLowerCase().includes("unauthorized");
}

/**
 * Why the web site gave no answer the launcher could use, told apart by the gateway's error text:
 * it could not be reached (no connection, no answer in time: "couldn't reach CMS", or a reply cut
 * off on its way), or it answered in a way the launcher does not expect: with a status outside
 * 2xx ("CMS returned {status}"), or with something that is no answer of the web site's API (an
 * HTML page, an unreadable body, a reply of another shape), whose status is null.
 */
export type SiteFailure = { kind: "unreachable" } | { kind: "unexpected"; status: number | null };

export function siteFailureOf(error: unknown): SiteFailure {
  const text = String(error);
  if (
    text.includes("couldn't reach CMS") ||
    text.includes("couldn't parse CMS response: request or response body error")
  ) {
    return { kind: "unreachable" };
  }
  const status = /CMS returned (\d+)/.exec(text);
  return { kind: "unexpected", status: status ? Number(status[1]) : null };
}

/**
 * Sends one web API request through the native gateway. On failure a session-ending error ends
 * that session, here and natively (endRefusedSession), before the error goes on; an ended session
 * says nothing about the account signed in (or being signed in) since, so only a request sent in
 * the current session ends anything. The very same error value is thrown on in every case.
 */
export async function cmsRequest<T = unknown>(method: HttpMethod, path: string, body?: JsonValue): Promise<T> {
  const session = sessionMark();
  try {
    const result = await invokeCommand("cms_fetch", {
      cmsBase: appConfig.cmsBase,
      method,
      path,
      body: body === undefined ? null : body,
    });
    return result as T;
  } catch (error) {
    if (isSessionEndingError(error)) await endRefusedSession(session);
    throw error;
  }
}

/** The sign-out of the latest session that the site refused, and that session. */
let refusal: { session: SessionMark; signedOut: Promise<boolean> } | null = null;

/**
 * Ends `session`, which the web site has refused (isSessionEndingError), if it is still the current
 * one. The native side keeps its cookie on a refusal, and the next start would sign in with it: so
 * the session is signed out there first, through the sign-out the player's own goes through (its
 * failure ignored), and only then is the account state cleared, which shows the sign-in page; not
 * if another sign-in or sign-out has been sent in the meantime. A session is signed out once,
 * however many of its requests were refused: the same promise answers each. Resolves with true when
 * it ended `session` so, false when that session was over already.
 */
export function endRefusedSession(session: SessionMark): Promise<boolean> {
  if (refusal && sameSession(refusal.session, session)) return refusal.signedOut;
  if (!isCurrentSession(session)) return Promise.resolve(false);
  const signingOut = authLogout();
  const afterSignOut = sessionMark();
  const signedOut = signingOut.then(
    () => clearIfCurrent(afterSignOut),
    () => clearIfCurrent(afterSignOut),
  );
  refusal = { session, signedOut };
  return signedOut;
}

function sameSession(a: SessionMark, b: SessionMark): boolean {
  return a.session === b.session && a.changesSent === b.changesSent;
}

function clearIfCurrent(mark: SessionMark): boolean {
  if (!isCurrentSession(mark)) return false;
  useAuthStore.getState().clear();
  return true;
}

export function cmsGet<T = unknown>(path: string): Promise<T> {
  return cmsRequest<T>("GET", path);
}

export function cmsPost<T = unknown>(path: string, body?: JsonValue): Promise<T> {
  return cmsRequest<T>("POST", path, body);
}

const API = "/launcher_api";

/** A web API reply whose shape cannot serve: its text says which request and what was wrong. */
export class CmsReplyError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "CmsReplyError";
  }

  // Pages show failures by their text, as they do the gateway's own error texts.
  override toString(): string {
    return this.message;
  }
}

/** GET of `path`, its reply read by `schema`. */
function getAs<S extends v.GenericSchema>(schema: S, path: string): Promise<v.InferOutput<S>> {
  return cmsGet(path).then((reply) => R.readReply(schema, reply));
}

/** The account reply: without an account name it cannot sign anyone in. */
async function readMe(): Promise<T.MeInfo> {
  const me = R.readReply(R.MeInfo, await cmsGet(`${API}/me`));
  if (!me.username) throw new CmsReplyError("The web site's account reply (/launcher_api/me) names no account.");
  return { ...me, username: me.username };
}

/**
 * A purchase: a request that succeeds is a delivered purchase, whatever its reply (the gateway
 * answers an empty body with null); only a record with `ok` false is a refusal. The refusal's
 * text carries the site's error code so the shop can word it.
 */
async function purchase(itemId: number | string, characterName: string, method: string): Promise<void> {
  const reply: unknown = await cmsPost(`${API}/shop/purchase`, { itemId, characterName, method });
  const { ok, error } = R.readReply(R.PurchaseReply, reply);
  if (ok === false) throw new CmsReplyError(error ? `Purchase refused: ${error}` : "Purchase refused.");
}

/** A POST whose reply no page reads: it resolves with nothing, so no odd reply reaches a page. */
function postOnly(path: string, body?: JsonValue): Promise<void> {
  return cmsPost(path, body).then(() => undefined);
}

/** The named web API requests; each reply is read by its shape before a page sees it. */
export const cmsApi = {
  news: () => getAs(R.NewsReply, `${API}/news`),
  serverStatus: () => getAs(R.ServerStatus, `${API}/server-status`),
  expansions: () => getAs(R.ExpansionsReply, `${API}/expansions`),
  changelog: () => getAs(R.ChangelogReply, `${API}/changelog`),
  voteSites: () => getAs(R.VoteSitesReply, `${API}/vote-sites`),
  shop: () => getAs(R.ShopReply, `${API}/shop`),
  me: readMe,
  sessions: () => getAs(R.SessionsReply, `${API}/account/sessions`),
  revokeAll: () => postOnly(`${API}/account/sessions/revoke-all`),
  characters: () => getAs(R.CharactersReply, `${API}/account/characters`),
  armory: (name: string) => getAs(R.ArmoryReply, `${API}/armory/${encodeURIComponent(name)}`),
  itemById: (id: number | string) => getAs(R.ItemInfo, `${API}/items/${id}`),
  itemTooltip: (id: number | string) => getAs(R.ItemTooltipHtml, `${API}/items/tooltip?id=${id}`),
  wishlist: () => getAs(R.ItemsReply, `${API}/account/wishlist`),
  addToWishlist: (itemId: number) => postOnly(`${API}/account/wishlist`, { itemId }),
  removeFromWishlist: (itemId: number) => postOnly(`${API}/account/wishlist/remove`, { itemId }),
  searchItems: (q: string) => getAs(R.ItemsReply, `${API}/items/search?q=${encodeURIComponent(q)}`),
  itemSources: (id: number | string) => getAs(R.ItemSourcesReply, `${API}/items/${id}/sources`),
  affixes: (): Promise<AffixRotation> => loadAffixRotation(() => getAs(R.MythicAffixesReply, `${API}/mythic/affixes`)),
  mplusLeaderboard: () => getAs(R.MythicLeaderboardReply, `${API}/mythic/leaderboard`),
  mplusSeason: () => getAs(R.MythicSeasonReply, `${API}/mythic/season`),
  mplusDungeons: () => getAs(R.MythicDungeonsReply, `${API}/mythic/dungeons`),
  accountPoints: () => getAs(R.AccountPoints, `${API}/account/points`),
  vote: (siteId: number | string) =>
    cmsPost(`${API}/vote/${siteId}/record`).then((reply) => R.readReply(R.VoteRecordResult, reply)),
  raids: () => getAs(R.RaidsReply, `${API}/raids/progression`),
  // The add-on catalogue has no web API yet; the page lists what the install holds.
  addons: (): Promise<T.AddonsReply> => Promise.resolve({ addons: [] }),
  buyShopItem: purchase,
  pulse: () => getAs(R.PulseReply, `${API}/pulse`),
  arena: (bracket: string) => getAs(R.ArenaReply, `${API}/arena/${bracket}/leaderboard`),
  topGuilds: () => getAs(R.TopGuildsReply, `${API}/top-guilds`),
  adminMe: () => getAs(R.AdminMeInfo, `${API}/admin/me`),
  adminSettings: () => getAs(R.AdminSettingsReply, `${API}/admin/settings`),
  adminSetSetting: (key: string, value: string) => postOnly(`${API}/admin/settings`, { key, value }),
};

export type CmsApi = typeof cmsApi;

/** The native sign-in answer as the pages see it. */
export function normalizeLoginResult(result: NativeLoginResult): LoginResult {
  if (result.kind === "ok") return { kind: "ok", username: result.username };
  return { kind: "needs2fa", pendingToken: (result as { pending_token: string }).pending_token };
}

// Each session command changes the session as it is sent (see `changesSent` of the account store).

export async function authLogin(username: string, password: string, remember: boolean): Promise<LoginResult> {
  useAuthStore.getState().sessionChangeSent();
  return normalizeLoginResult(
    await invokeCommand("auth_login", { cmsBase: appConfig.cmsBase, username, password, remember }),
  );
}

export async function authLogin2fa(
  pendingToken: string,
  code: string,
  username: string,
  remember: boolean,
): Promise<LoginResult> {
  useAuthStore.getState().sessionChangeSent();
  return normalizeLoginResult(
    await invokeCommand("auth_login_2fa", { cmsBase: appConfig.cmsBase, pendingToken, code, username, remember }),
  );
}

export async function authLogout(): Promise<void> {
  useAuthStore.getState().sessionChangeSent();
  await invokeCommand("auth_logout", { cmsBase: appConfig.cmsBase });
}

export function hasSessionToken(): Promise<boolean> {
  return invokeCommand("auth_has_token", {});
}
