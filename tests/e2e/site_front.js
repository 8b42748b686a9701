// The web site behind a front on a port of its own, which a test switches to show the launcher a
// site that fails in one way or another while its origin, and the site's sessions behind it, stay
// the same throughout.
import { createServer, request } from "node:http";

const json = { "content-type": "application/json" };
const html = { "content-type": "text/html" };

/**
 * What the front answers itself in each mode, instead of passing the request on (false: passed
 * on). "up" passes everything on; "down" closes the port (connections are refused). `hold` keeps
 * a connection open without an answer until the mode changes.
 */
const MODES = {
  // Every request: the connection dropped without an answer (a site that cannot be reached, whose
  // attempts the test can count).
  drop: (req) => {
    req.socket.destroy();
    return true;
  },
  // Every request: a server error page.
  500: (req, res) => {
    res.writeHead(500, html);
    res.end("<!doctype html><title>500</title><h1>Internal Server Error</h1>");
    return true;
  },
  // The account request: the site says the session is over, with a status other than 401.
  "me-403": (req, res) => {
    if (req.url !== "/launcher_api/me") return false;
    res.writeHead(403, json);
    res.end(JSON.stringify({ error: "session_expired" }));
    return true;
  },
  // The points request (the header's points): refused with the site framework's standard answer
  // to an action the session may not take.
  "points-unauthorized": (req, res) => {
    if (req.url !== "/launcher_api/account/points") return false;
    res.writeHead(403, json);
    res.end(JSON.stringify({ message: "This action is unauthorized." }));
    return true;
  },
  // Every request: taken and never answered (a site that hangs); held until the mode changes or
  // the front stops.
  silent: (req, res, hold) => {
    hold(req.socket);
    return true;
  },
  // The account request: sent on to the site's HTML sign-in page, as a site framework does with a
  // request that does not ask for JSON.
  "me-to-html": (req, res) => {
    if (req.url === "/launcher_api/me") {
      res.writeHead(302, { location: "/account/sign-in" });
      res.end();
      return true;
    }
    if (req.url !== "/account/sign-in") return false;
    res.writeHead(200, html);
    res.end("<!doctype html><title>Sign in</title><form><input name=email></form>");
    return true;
  },
};

/**
 * Starts the front for the site at `target`: {origin, answered (per mode, the requests it
 * answered itself), set(mode), stop()}.
 */
export async function startSiteFront(target) {
  let mode = "up";
  const answered = Object.fromEntries(Object.keys(MODES).map((m) => [m, 0]));
  const held = new Set();
  const hold = (socket) => {
    held.add(socket);
    socket.on("close", () => held.delete(socket));
  };
  const server = createServer((req, res) => {
    if (MODES[mode]?.(req, res, hold)) {
      answered[mode]++;
      return;
    }
    const upstream = request(`${target}${req.url}`, { method: req.method, headers: req.headers }, (reply) => {
      res.writeHead(reply.statusCode, reply.headers);
      reply.pipe(res);
    });
    upstream.on("error", () => res.destroy());
    req.pipe(upstream);
  });
  const listen = (port) => new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  await listen(0);
  const { port } = server.address();
  const close = () =>
    new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    });
  return {
    origin: `http://127.0.0.1:${port}`,
    answered,
    async set(next) {
      for (const socket of held) socket.destroy();
      if (next === "down" && server.listening) await close();
      if (next !== "down" && !server.listening) await listen(port);
      mode = next;
    },
    stop: () => (server.listening ? close() : undefined),
  };
}
