// Shared state and helpers of the fixture site: sessions, cookies, JSON replies, the request log
// and the scripted replies. Endpoint modules get one `ctx` object built here.
import { randomBytes } from "node:crypto";

import { createHolds } from "./held-replies.mjs";

export const SESSION_COOKIE = "brisvale_session";
export const XSRF_COOKIE = "XSRF-TOKEN";
export const PENDING_COOKIE = "brisvale_pending";

const MAX_LOGGED_REQUESTS = 2000;

export function createContext(data) {
  return {
    data,
    sessions: new Map(), // session id -> account username
    pending: new Map(), // pending second-factor id -> account username
    scripts: new Map(), // scripted reply name -> reply spec
    held: new Map(), // scripted reply name -> the answers of its held requests, run when it is scripted again
    delays: new Map(), // path -> milliseconds its replies are held back
    holds: createHolds(), // path -> replies held back after their request acted
    requests: [], // every request received, oldest first

    newId() {
      return randomBytes(18).toString("hex");
    },
    account(username) {
      return data.accounts.find((a) => a.username === username) ?? null;
    },
    // The account of the request's session cookie, or null.
    sessionAccount(req) {
      const sid = parseCookies(req)[SESSION_COOKIE];
      const name = sid ? this.sessions.get(sid) : undefined;
      return name ? this.account(name) : null;
    },
    // Opens a session and returns the Set-Cookie values that carry it.
    openSession(username) {
      const sid = this.newId();
      this.sessions.set(sid, username);
      return [`${SESSION_COOKIE}=${sid}; Path=/; HttpOnly; SameSite=Lax`, `${XSRF_COOKIE}=${this.newId()}; Path=/`];
    },
    logRequest(entry) {
      this.requests.push(entry);
      if (this.requests.length > MAX_LOGGED_REQUESTS) this.requests.shift();
    },
  };
}

export function parseCookies(req) {
  const out = {};
  const header = req.headers.cookie ?? "";
  for (const part of header.split(";")) {
    const eq = part.indexOf("=");
    if (eq < 0) continue;
    out[part.slice(0, eq).trim()] = part.slice(eq + 1).trim();
  }
  return out;
}

export function sendJson(res, status, value, setCookies = []) {
  const body = value === undefined ? "" : JSON.stringify(value);
  const headers = { "Content-Type": "application/json" };
  if (setCookies.length) headers["Set-Cookie"] = setCookies;
  res.writeHead(status, headers);
  res.end(body);
}

// The request body as JSON, or undefined when it is empty or not JSON.
export function jsonBody(req) {
  if (!req.bodyText) return undefined;
  try {
    return JSON.parse(req.bodyText);
  } catch {
    return undefined;
  }
}
