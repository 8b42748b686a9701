// What the session history shows of each open session: when it was first seen, from which
// address and client. Sessions are opened by the sign-in endpoints; their record is made the
// first time a request of that session arrives here.
import { SESSION_COOKIE, parseCookies } from "./site.mjs";

const records = new Map(); // session id -> {createdAt, ip, ua}

export function noteSession(req) {
  const sid = parseCookies(req)[SESSION_COOKIE];
  if (sid && !records.has(sid)) {
    records.set(sid, {
      createdAt: new Date().toISOString(),
      ip: req.socket.remoteAddress ?? "127.0.0.1",
      ua: req.headers["user-agent"] ?? "",
    });
  }
}

/** The sessions of `username`, oldest first, as the web API lists them. */
export function sessionsOf(ctx, username) {
  const out = [];
  for (const [sid, owner] of ctx.sessions) {
    if (owner !== username) continue;
    const record = records.get(sid) ?? { createdAt: new Date().toISOString(), ip: "127.0.0.1", ua: "" };
    records.set(sid, record);
    out.push({ id: sid.slice(0, 12), ...record });
  }
  return out;
}
