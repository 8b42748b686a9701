// Helpers of the community endpoints (characters, armory, items, shop, vote): loopback picture
// addresses, the account's points (kept in memory, so votes and purchases change them for the
// rest of the run) and item tooltips.

// The picture addresses in replies point back at this site on loopback only: a path beginning
// with "/" becomes http://127.0.0.1:{port}{path}.
export function loopbackUrl(req, path) {
  if (!path) return path;
  if (!path.startsWith("/")) return path;
  const port = req.socket.localPort;
  return `http://127.0.0.1:${port}${path}`;
}

export function iconUrl(req, iconName) {
  return iconName ? loopbackUrl(req, `/images/wow/icons/large/${iconName}.jpg`) : null;
}

const DEFAULT_POINTS = { vote_points: 140, donation_points: 25, total_votes: 37 };

// The account's points record, created on first use from data.points (or the default that
// GET /launcher_api/account/points answers with) and changed in place afterwards.
export function pointsOf(ctx, account) {
  if (!account.points) account.points = { ...(ctx.data.points?.[account.username] ?? DEFAULT_POINTS) };
  return account.points;
}

const escape = (s) =>
  String(s).replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);

// The item-database tooltip markup for an item record of data.items.
export function tooltipHtml(id, item) {
  const lines = [
    `<b class="q${item.quality}">${escape(item.name)}</b>`,
    `<span class="q">Item Level ${item.ilvl}</span>`,
  ];
  if (item.quality >= 3) lines.push("Binds when picked up");
  if (item.slot)
    lines.push(`<table width="100%"><tr><td>${escape(item.slot)}</td><th>${escape(item.kind)}</th></tr></table>`);
  lines.push(`<span class="q2">Equip: Improves your mastery rating by ${(Number(id) % 97) + 40}.</span>`);
  lines.push('Classes: <span class="c11">Druid</span>');
  lines.push(`<a href="https://www.wowhead.com/cata/item=${escape(id)}">View on the item database</a>`);
  return `<table><tr><td>${lines.join("<br />")}</td></tr></table>`;
}
