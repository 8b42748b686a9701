// The web API client: every web-site request of every page goes through cmsRequest, which calls
// the native gateway with the site's origin; pages reach the web API only through cmsApi.

import { appConfig } from "../config";
import { useAuthStore } from "../stores/auth";
import { invokeCommand } from "./bridge";
import type { JsonValue, LoginResult, NativeLoginResult } from "./types";
import type * as T from "./cmsTypes";
import type { AffixRotation } from "./cmsTypes";
import { loadAffixRotation } from "./cmsAffixes";

export type HttpMethod = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

/** True for a failure that means the web session is over. */
export function isSessionEndingError(error: unknown): boolean {
  const text = String(error);
  return text.includes("CMS returned 401") || text.toLowerCase().includes("unauthorized");
}

/**
 * Sends one web API request through the native gateway. On failure a session-ending error clears
 * the account state (the session gate then shows the sign-in page), as long as the session it was
 * sent in is still the current one: an ended session says nothing about the account signed in
 * since. The very same error value is thrown on in every case.
 */
export async function cmsRequest<T = unknown>(method: HttpMethod, path: string, body?: JsonValue): Promise<T> {
  const session = useAuthStore.getState().session;
  try {
    const result = await invokeCommand("cms_fetch", {
      cmsBase: appConfig.cmsBase,
      method,
      path,
      body: body === undefined ? null : body,
    });
    return result as T;
  } catch (error) {
    if (isSessionEndingError(error) && useAuthStore.getState().session === session) useAuthStore.getState().clear();
    throw error;
  }
}

export function cmsGet<T = unknown>(path: string): Promise<T> {
  return cmsRequest<T>("GET", path);
}

export function cmsPost<T = unknown>(path: string, body?: JsonValue): Promise<T> {
  return cmsRequest<T>("POST", path, body);
}

const API = "/launcher_api";

/** The named web API requests. Replies are typed loosely: each page reads the fields it needs. */
export const cmsApi = {
  news: () => cmsGet<T.NewsReply>(`${API}/news`),
  serverStatus: () => cmsGet<T.ServerStatus>(`${API}/server-status`),
  expansions: () => cmsGet<T.ExpansionsReply>(`${API}/expansions`),
  changelog: () => cmsGet<T.AnyRecord>(`${API}/changelog`),
  voteSites: () => cmsGet<T.AnyRecord>(`${API}/vote-sites`),
  shop: () => cmsGet<T.AnyRecord>(`${API}/shop`),
  me: () => cmsGet<T.MeInfo>(`${API}/me`),
  sessions: () => cmsGet<T.AnyRecord>(`${API}/account/sessions`),
  revokeAll: () => cmsPost<T.AnyRecord>(`${API}/account/sessions/revoke-all`),
  characters: () => cmsGet<T.CharactersReply>(`${API}/account/characters`),
  armory: (name: string) => cmsGet<T.AnyRecord>(`${API}/armory/${encodeURIComponent(name)}`),
  itemById: (id: number | string) => cmsGet<T.AnyRecord>(`${API}/items/${id}`),
  itemTooltip: (id: number | string) => cmsGet<T.AnyRecord>(`${API}/items/tooltip?id=${id}`),
  wishlist: () => cmsGet<T.AnyRecord>(`${API}/account/wishlist`),
  addToWishlist: (itemId: number) => cmsPost<T.AnyRecord>(`${API}/account/wishlist`, { itemId }),
  removeFromWishlist: (itemId: number) => cmsPost<T.AnyRecord>(`${API}/account/wishlist/remove`, { itemId }),
  searchItems: (q: string) => cmsGet<T.AnyRecord>(`${API}/items/search?q=${encodeURIComponent(q)}`),
  itemSources: (id: number | string) => cmsGet<T.AnyRecord>(`${API}/items/${id}/sources`),
  affixes: (): Promise<AffixRotation> => loadAffixRotation(() => cmsGet(`${API}/mythic/affixes`)),
  mplusLeaderboard: () => cmsGet<T.AnyRecord>(`${API}/mythic/leaderboard`),
  mplusSeason: () => cmsGet<T.AnyRecord>(`${API}/mythic/season`),
  mplusDungeons: () => cmsGet<T.AnyRecord>(`${API}/mythic/dungeons`),
  accountPoints: () => cmsGet<T.AccountPoints>(`${API}/account/points`),
  vote: (siteId: number | string) => cmsPost<T.AnyRecord>(`${API}/vote/${siteId}/record`),
  raids: () => cmsGet<T.AnyRecord>(`${API}/raids/progression`),
  // The add-on catalogue has no web API yet; the page lists what the install holds.
  addons: (): Promise<{ addons: T.AnyRecord[] }> => Promise.resolve({ addons: [] }),
  buyShopItem: (itemId: number, characterName: string, method: string) =>
    cmsPost<T.AnyRecord>(`${API}/shop/purchase`, { itemId, characterName, method }),
  pulse: () => cmsGet<T.PulseReply>(`${API}/pulse`),
  arena: (bracket: string) => cmsGet<T.AnyRecord>(`${API}/arena/${bracket}/leaderboard`),
  topGuilds: () => cmsGet<T.AnyRecord>(`${API}/top-guilds`),
  adminMe: () => cmsGet<T.AdminMeInfo>(`${API}/admin/me`),
  adminSettings: () => cmsGet<T.AnyRecord>(`${API}/admin/settings`),
  adminSetSetting: (key: string, value: JsonValue) => cmsPost<T.AnyRecord>(`${API}/admin/settings`, { key, value }),
};

export type CmsApi = typeof cmsApi;

/** The native sign-in answer as the pages see it. */
export function normalizeLoginResult(result: NativeLoginResult): LoginResult {
  if (result.kind === "ok") return { kind: "ok", username: result.username };
  return { kind: "needs2fa", pendingToken: (result as { pending_token: string }).pending_token };
}

export async function authLogin(username: string, password: string, remember: boolean): Promise<LoginResult> {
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
  return normalizeLoginResult(
    await invokeCommand("auth_login_2fa", { cmsBase: appConfig.cmsBase, pendingToken, code, username, remember }),
  );
}

export async function authLogout(): Promise<void> {
  await invokeCommand("auth_logout", { cmsBase: appConfig.cmsBase });
}

export function hasSessionToken(): Promise<boolean> {
  return invokeCommand("auth_has_token", {});
}
