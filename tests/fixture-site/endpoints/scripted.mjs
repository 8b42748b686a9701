// ANY /scripted/{name}[...]: answers with the reply scripted under that name (see
// fixture-scripts.mjs), for the gateway's edge cases: statuses, Set-Cookie sets, empty, HTML or
// deeply nested bodies, raw bytes, slow heads and stalled bodies. An unscripted name answers 404.
// A script with `held: true` answers nothing until the name is scripted again, then as that says.
export const method = "*";
export const path = "/scripted/:name*";

export function handle(req, res, ctx, params) {
  const script = ctx.scripts.get(params.name);
  if (!script) {
    res.writeHead(404, { "Content-Type": "text/plain" });
    return res.end(`no script named ${params.name}`);
  }
  if (script.held) {
    const waiting = ctx.held.get(params.name) ?? [];
    waiting.push(() => handle(req, res, ctx, params));
    ctx.held.set(params.name, waiting);
    return;
  }
  const body =
    script.bodyBase64 !== undefined ? Buffer.from(script.bodyBase64, "base64") : Buffer.from(script.body ?? "", "utf8");
  const head = () => {
    res.statusCode = script.status ?? 200;
    for (const [name, value] of script.headers ?? []) res.appendHeader(name, value);
    if (script.stallMs) {
      // Head now (with `bodyFirst`, if given, as the start of the body), the body only after the
      // stall (or never, when the client gives up first).
      if (script.bodyFirst !== undefined) res.write(script.bodyFirst);
      else res.flushHeaders();
      const timer = setTimeout(() => res.end(body), script.stallMs);
      res.on("close", () => clearTimeout(timer));
    } else {
      res.end(body);
    }
  };
  if (script.delayMs) {
    const timer = setTimeout(head, script.delayMs);
    res.on("close", () => clearTimeout(timer));
  } else {
    head();
  }
}
