import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, type FakeBridge } from "../test/fakeBridge";
import { cmsApi } from "./cms";

type Rec = Record<string, unknown>;

/**
 * One reply of a `cmsApi` entry: where its record or list of records sits in the reply, a sound
 * record, and a text, a number and a flag field of that record (where it has one).
 */
interface ReplyCase {
  name: string;
  call: () => Promise<unknown>;
  at: string[];
  list: boolean;
  sample: Rec;
  text?: string;
  number?: string;
  flag?: string;
}

const cases: ReplyCase[] = [
  {
    name: "news",
    call: () => cmsApi.news(),
    at: ["news"],
    list: true,
    sample: { id: 1, title: "Patch", date: "2026-12-01", body: "<p>x</p>", pinned: false, tag: "Patch" },
    text: "title",
    flag: "pinned",
  },
  {
    name: "serverStatus",
    call: () => cmsApi.serverStatus(),
    at: [],
    list: false,
    sample: { online: true, realm: "Ashmoor", population: 12, uptimeHours: 5 },
    text: "realm",
    number: "uptimeHours",
    flag: "online",
  },
  {
    name: "serverStatus faction balance",
    call: () => cmsApi.serverStatus(),
    at: ["factionBalance"],
    list: false,
    sample: { totalCharacters: 1000, alliance: 333 },
    number: "alliance",
  },
  {
    name: "expansions",
    call: () => cmsApi.expansions(),
    at: ["expansions"],
    list: true,
    sample: { id: "cata", name: "Cataclysm", version: "4.3.4", enabled: true },
    text: "name",
    flag: "enabled",
  },
  {
    name: "changelog",
    call: () => cmsApi.changelog(),
    at: ["changelog"],
    list: true,
    sample: { id: 1, version: "1.2", title: "Fixes", category: "bugfix", date: "2026-12-01", content: "<p>x</p>" },
    text: "title",
  },
  {
    name: "voteSites",
    call: () => cmsApi.voteSites(),
    at: ["sites"],
    list: true,
    sample: { id: 1, name: "TopSite", url: "https://vote.example", pointsReward: 5, cooldownHours: 12 },
    text: "name",
    number: "pointsReward",
  },
  {
    name: "shop categories",
    call: () => cmsApi.shop(),
    at: ["categories"],
    list: true,
    sample: { id: 1, name: "Mounts" },
    text: "name",
  },
  {
    name: "shop items",
    call: () => cmsApi.shop(),
    at: ["items"],
    list: true,
    sample: { id: 9, name: "Mount", priceVp: 140, priceDp: 0, categoryId: 1, itemEntry: 5 },
    text: "name",
    number: "priceVp",
    flag: "requiresScript",
  },
  {
    name: "me",
    call: () => cmsApi.me(),
    at: [],
    list: false,
    sample: { username: "ayla", displayName: "Ayla", has2fa: false },
    text: "displayName",
    flag: "has2fa",
  },
  {
    name: "characters",
    call: () => cmsApi.characters(),
    at: ["characters"],
    list: true,
    sample: { id: 1, name: "Ayla", level: 85, race: "Night Elf", className: "Druid", realm: "Ashmoor", online: false },
    text: "name",
    number: "level",
    flag: "online",
  },
  {
    name: "armory character",
    call: () => cmsApi.armory("Ayla"),
    at: ["character"],
    list: false,
    sample: { name: "Ayla", level: 85, race: 4, class: 11, online: false },
    text: "name",
    number: "race",
    flag: "online",
  },
  {
    name: "armory equipment",
    call: () => cmsApi.armory("Ayla"),
    at: ["equipment"],
    list: true,
    sample: { slot: 0, itemEntry: 5, name: "Helm", quality: 4 },
    text: "name",
    number: "slot",
  },
  {
    name: "armory reputations",
    call: () => cmsApi.armory("Ayla"),
    at: ["reputations"],
    list: true,
    sample: { id: 1, name: "Guardians", standingName: "Exalted", standingColor: "#00ff00", expansion: 3 },
    text: "standingName",
    number: "expansion",
  },
  {
    name: "itemById",
    call: () => cmsApi.itemById(5),
    at: [],
    list: false,
    sample: { iconUrl: "https://icons.example/helm.jpg" },
    text: "iconUrl",
  },
  {
    name: "itemTooltip",
    call: () => cmsApi.itemTooltip(5),
    at: [],
    list: false,
    sample: { html: "<b>Helm</b>" },
    text: "html",
  },
  {
    name: "wishlist",
    call: () => cmsApi.wishlist(),
    at: ["items"],
    list: true,
    sample: { id: 5, name: "Helm", quality: 4, ilvl: 378, type: "Plate" },
    text: "type",
    number: "ilvl",
  },
  {
    name: "searchItems",
    call: () => cmsApi.searchItems("he"),
    at: ["items"],
    list: true,
    sample: { id: 5, name: "Helm", quality: 4, ilvl: 378, type: "Plate" },
    text: "name",
    number: "quality",
  },
  {
    name: "itemSources",
    call: () => cmsApi.itemSources(5),
    at: ["sources"],
    list: true,
    sample: { type: "Drop", name: "Ragnaros", zone: "Firelands", dropChance: 12.5 },
    text: "zone",
    number: "dropChance",
  },
  {
    name: "mplusLeaderboard",
    call: () => cmsApi.mplusLeaderboard(),
    at: ["runs"],
    list: true,
    sample: { guid: 1, mapId: 2, dungeon: "Stonecore", keyLevel: 12, timer: "30:00", inTime: true, score: 100 },
    text: "dungeon",
    number: "keyLevel",
    flag: "inTime",
  },
  {
    name: "mplusSeason",
    call: () => cmsApi.mplusSeason(),
    at: ["season"],
    list: false,
    sample: { name: "Season 1", startDate: "2026-01-01" },
    text: "name",
  },
  {
    name: "mplusDungeons",
    call: () => cmsApi.mplusDungeons(),
    at: ["dungeons"],
    list: true,
    sample: { mapId: 2, name: "Stonecore", timeLimitSec: 2700 },
    text: "name",
    number: "timeLimitSec",
  },
  {
    name: "accountPoints",
    call: () => cmsApi.accountPoints(),
    at: [],
    list: false,
    sample: { vote_points: 140, donation_points: 5, total_votes: 9 },
    number: "vote_points",
  },
  {
    name: "vote",
    call: () => cmsApi.vote(1),
    at: [],
    list: false,
    sample: { ok: true, pointsAwarded: 5, error: "cooldown" },
    text: "error",
    number: "pointsAwarded",
    flag: "ok",
  },
  {
    name: "raids",
    call: () => cmsApi.raids(),
    at: ["raids"],
    list: true,
    sample: { raid: "Firelands", tier: "T12", patch: "4.2", bosses: [] },
    text: "raid",
  },
  {
    name: "pulse",
    call: () => cmsApi.pulse(),
    at: ["events"],
    list: true,
    sample: { kind: "guild_created", guild: "Ironclad", at: "2026-12-01T00:00:00Z", memberCount: 3, level: 2 },
    text: "guild",
    number: "memberCount",
  },
  {
    name: "arena",
    call: () => cmsApi.arena("2v2"),
    at: ["teams"],
    list: true,
    sample: { teamId: 1, name: "Duo", rating: 2200, seasonWins: 30, seasonGames: 45, winRate: 66.7, members: [] },
    text: "name",
    number: "seasonWins",
  },
  {
    name: "topGuilds",
    call: () => cmsApi.topGuilds(),
    at: ["guilds"],
    list: true,
    sample: { guildId: 1, name: "Ironclad", level: 25 },
    text: "name",
    number: "level",
  },
  {
    name: "adminMe",
    call: () => cmsApi.adminMe(),
    at: [],
    list: false,
    sample: { isAdmin: true },
    flag: "isAdmin",
  },
  {
    name: "adminSettings",
    call: () => cmsApi.adminSettings(),
    at: ["settings"],
    list: true,
    sample: { key: "motd", value: "Hello", type: "html", label: "Message", description: "", category: "site" },
    text: "label",
  },
  {
    name: "sessions",
    call: () => cmsApi.sessions(),
    at: ["sessions"],
    list: true,
    sample: { id: 3, ip: "10.0.0.7", ua: "Brisvale/0.1", createdAt: "2026-12-01T10:00:00Z" },
    text: "ua",
  },
];

/** Requests whose reply no page reads, each with a reply that would mislead a page that did. */
const unread: Array<[string, () => Promise<unknown>]> = [
  ["revokeAll", () => cmsApi.revokeAll()],
  ["adminSetSetting", () => cmsApi.adminSetSetting("motd", "hi")],
  ["addToWishlist", () => cmsApi.addToWishlist(5)],
  ["removeFromWishlist", () => cmsApi.removeFromWishlist(5)],
];

/** A reply holding `value` where the case's record or list sits. */
function replyWith(c: ReplyCase, value: unknown): unknown {
  const base: Rec = c.name === "me" ? { username: "ayla" } : {};
  if (c.at.length === 0) return { ...base, ...(value as Rec) };
  return c.at.reduceRight<unknown>((inner, key) => ({ [key]: inner }), value);
}

function readAt(c: ReplyCase, result: unknown): unknown {
  return c.at.reduce<unknown>((node, key) => (node as Rec)[key], result);
}

/** The case's one record in a reply made of `record` (a list of it for a list). */
async function roundTrip(c: ReplyCase, record: Rec): Promise<Rec> {
  bridge.handle("cms_fetch", () => replyWith(c, c.list ? [record] : record) as never);
  const read = readAt(c, await c.call());
  return (c.list ? (read as Rec[])[0] : read) as Rec;
}

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

const lists = cases.filter((c) => c.list);
const withText = cases.filter((c) => c.text);
const withNumber = cases.filter((c) => c.number);
const withFlag = cases.filter((c) => c.flag);

describe("cmsApi reads each reply by its shape", () => {
  it.each(lists.map((c) => [c.name, c] as const))("%s: entries that are no records are dropped", async (_n, c) => {
    bridge.handle("cms_fetch", () => replyWith(c, [null, c.sample, "x", 7, [c.sample]]) as never);
    const read = readAt(c, await c.call()) as Rec[];
    expect(read).toHaveLength(1);
    if (c.text) expect(read[0][c.text]).toBe(c.sample[c.text]);
  });

  it.each(lists.map((c) => [c.name, c] as const))("%s: a list sent as a record reads as empty", async (_n, c) => {
    bridge.handle("cms_fetch", () => replyWith(c, { 0: c.sample }) as never);
    expect(readAt(c, await c.call())).toEqual([]);
  });

  it.each(withText.map((c) => [c.name, c] as const))("%s: a text sent as a record reads as absent", async (_n, c) => {
    const read = await roundTrip(c, { ...c.sample, [c.text!]: { en: "Hello", de: "Hallo" } });
    expect(read[c.text!]).toBeUndefined();
  });

  it.each(withNumber.map((c) => [c.name, c] as const))(
    "%s: a number sent as text reads as that number",
    async (_n, c) => {
      const read = await roundTrip(c, { ...c.sample, [c.number!]: ` ${String(c.sample[c.number!])}` });
      expect(read[c.number!]).toBe(c.sample[c.number!]);
    },
  );

  it.each(withFlag.map((c) => [c.name, c] as const))('%s: only true is true ("true" is not)', async (_n, c) => {
    expect((await roundTrip(c, { ...c.sample, [c.flag!]: "true" }))[c.flag!]).toBe(false);
    expect((await roundTrip(c, { ...c.sample, [c.flag!]: true }))[c.flag!]).toBe(true);
  });

  it("reads an administrator setting's value sent as a number as its text", async () => {
    bridge.handle("cms_fetch", () => ({ settings: [{ key: "max_level", value: 85, type: "number" }] }) as never);
    expect((await cmsApi.adminSettings()).settings[0].value).toBe("85");
  });

  it.each(unread)("%s resolves with nothing of its reply", async (_n, call) => {
    bridge.handle("cms_fetch", () => ({ ok: "yes", settings: { 0: null } }) as never);
    expect(await call()).toBeUndefined();
  });

  it("reads this week's affix ids sent as text as ids, and an unreadable start time as no week", async () => {
    bridge.handle("cms_fetch", () => ({ active_ids: ["1", "7", " 99"], start_time: { at: "monday" } }) as never);
    const rotation = await cmsApi.affixes();
    expect(rotation.rotation.map((a) => [a.id, a.name])).toEqual([
      [1, "Fortified"],
      [7, "Static Link"],
      [99, "#99"],
    ]);
    expect(rotation.week).toBe("");
  });
});
