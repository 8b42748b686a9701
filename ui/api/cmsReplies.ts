// The shape of every web API reply the pages read, checked once where the reply enters the
// interface (the `cmsApi` entries). Fields are named as the site sends them; see replyFields.ts
// for how an odd value reads.

import * as v from "valibot";
import {
  flag,
  key,
  list,
  num,
  numOr,
  numOrNull,
  optionalList,
  optionalRecord,
  record,
  shownText,
  text,
} from "./replyFields";

export const NewsEntry = record({
  id: key(),
  title: text(),
  date: text(),
  body: text(),
  imageUrl: text(),
  pinned: flag(),
  tag: text(),
  author: text(),
});
export const NewsReply = record({ news: list(NewsEntry) });

export const ServerStatus = record({
  online: flag(),
  realm: text(),
  population: shownText(),
  uptimeHours: num(),
  factionBalance: optionalRecord({ totalCharacters: numOr(0), alliance: numOr(0) }),
});

export const ExpansionInfo = record({
  id: shownText(),
  name: text(),
  realmName: text(),
  version: text(),
  tagline: text(),
  realmlist: text(),
  enabled: flag(),
});
export const ExpansionsReply = record({ expansions: list(ExpansionInfo) });

export const ChangelogReply = record({
  changelog: list(
    record({
      id: key(),
      version: text(),
      title: text(),
      category: text(),
      date: text(),
      content: text(),
      author: text(),
    }),
  ),
});

export const VoteSitesReply = record({
  sites: list(
    record({
      id: key(),
      name: text(),
      url: text(),
      imageUrl: text(),
      pointsReward: num(),
      cooldownHours: num(),
    }),
  ),
});

export const ShopReply = record({
  // Item and category ids are compared by their JSON type and value, so they stay as sent.
  categories: list(record({ id: key(), name: text() })),
  items: list(
    record({
      id: key(),
      name: text(),
      description: text(),
      imageUrl: text(),
      priceVp: numOr(0),
      priceDp: numOr(0),
      categoryId: key(),
      itemEntry: numOrNull(),
      // Only an explicit false withholds the Buy button.
      deliverable: v.optional(
        v.pipe(
          v.unknown(),
          v.transform((value) => value !== false),
        ),
        true,
      ),
      requiresScript: flag(),
      requireOffline: flag(),
    }),
  ),
});

/** The reply to a purchase: anything but a record whose `ok` is false is a delivered purchase. */
export const PurchaseReply = record({ ok: v.fallback(v.optional(v.unknown()), undefined), error: shownText() });

export const MeInfo = record({ username: text(), displayName: text(), has2fa: flag() });

export const AdminMeInfo = record({ isAdmin: flag() });

/** Settings values are texts; a number the site sends unquoted is shown and saved as its text. */
export const AdminSettingsReply = record({
  settings: list(
    record({
      key: shownText(),
      value: shownText(),
      type: text(),
      label: text(),
      description: text(),
      category: text(),
    }),
  ),
});

export const SessionsReply = record({
  sessions: list(
    record({
      id: key(),
      ip: text(),
      ua: text(),
      // A date text; a time in milliseconds stays as sent, since the date parser reads it too.
      createdAt: key(),
    }),
  ),
});

export const CharacterSummary = record({
  id: key(),
  name: text(),
  level: num(),
  race: text(),
  className: text(),
  gender: text(),
  faction: text(),
  guild: text(),
  online: flag(),
  realm: text(),
  lastPlayed: text(),
});
export const CharactersReply = record({ characters: list(CharacterSummary) });

const ArmoryCharacter = record({
  name: text(),
  level: num(),
  race: num(),
  class: num(),
  gender: num(),
  online: flag(),
  honorPoints: num(),
  conquestPoints: num(),
  totalKills: num(),
  totaltime: num(),
});

const ArmoryStats = optionalRecord({
  maxHealth: num(),
  strength: num(),
  agility: num(),
  stamina: num(),
  intellect: num(),
  spirit: num(),
  armor: num(),
  attackPower: num(),
  spellPower: num(),
  critPct: shownText(),
  resilience: num(),
});

const CollectionEntry = record({ spellId: num(), name: text(), icon: text() });

export const ArmoryReply = record({
  character: ArmoryCharacter,
  stats: ArmoryStats,
  maxPower: num(),
  equipment: list(record({ slot: num(), itemEntry: num(), name: text(), quality: num() })),
  professions: list(record({ name: text(), value: num(), max: num() })),
  raidProgress: list(
    record({ raidName: text(), image: text(), normalKills: num(), heroicKills: num(), totalBosses: num() }),
  ),
  mythicPlus: record({
    dungeons: optionalList(
      record({
        mapId: num(),
        mapName: text(),
        bestKeyLevel: num(),
        bestScore: num(),
        bestTimeMs: num(),
        timeLimitMs: num(),
        inTime: flag(),
      }),
    ),
    totalRating: num(),
    allTimeHighest: num(),
    totalRuns: num(),
    history: list(record({ week: num(), highestKey: num(), runs: num() })),
  }),
  collections: record({ mounts: list(CollectionEntry), companions: list(CollectionEntry) }),
  reputations: list(
    record({
      id: key(),
      name: text(),
      standingName: text(),
      standingColor: text(),
      expansion: num(),
      expansionLabel: text(),
    }),
  ),
});

export const ItemInfo = record({ iconUrl: text() });
export const ItemTooltipHtml = record({ html: text() });

const ItemSummary = record({
  id: num(),
  name: text(),
  quality: num(),
  ilvl: num(),
  type: text(),
  iconUrl: text(),
});
export const ItemsReply = record({ items: list(ItemSummary) });

export const ItemSourcesReply = record({
  sources: list(record({ type: text(), name: text(), zone: text(), dropChance: num() })),
});

/**
 * Reply of /launcher_api/mythic/affixes; a null id stays null (the affix is then known by its
 * name), any other id that is no number reads as absent.
 */
export const MythicAffixesReply = record({
  active_ids: v.fallback(v.optional(v.array(numOrNull())), undefined),
  active_names: v.fallback(v.optional(v.array(v.fallback(v.nullable(v.string()), null))), undefined),
  start_time: text(),
});

const RunMember = record({ guid: key(), name: text(), className: text(), classId: num() });
export const MythicLeaderboardReply = record({
  runs: list(
    record({
      guid: key(),
      mapId: num(),
      dungeon: text(),
      keyLevel: num(),
      timer: shownText(),
      inTime: flag(),
      score: shownText(),
      members: optionalList(RunMember),
    }),
  ),
});

export const MythicSeasonReply = record({ season: optionalRecord({ name: text(), startDate: text() }) });

export const MythicDungeonsReply = record({
  dungeons: list(record({ mapId: num(), name: text(), timeLimitSec: num() })),
});

export const AccountPoints = record({ vote_points: num(), donation_points: num(), total_votes: num() });

export const VoteRecordResult = record({ ok: flag(), pointsAwarded: num(), error: text(), nextVoteMs: num() });

export const RaidsReply = record({
  raids: list(
    record({
      raid: text(),
      tier: text(),
      patch: text(),
      bosses: list(record({ name: text(), killed: flag(), firstKillGuild: text(), firstKillDate: text() })),
    }),
  ),
  currentPatch: text(),
});

export const PulseEvent = record({
  kind: text(),
  boss: text(),
  guild: text(),
  character: text(),
  difficulty: text(),
  at: text(),
  memberCount: num(),
  level: num(),
});
export const PulseReply = record({ events: list(PulseEvent) });

export const ArenaReply = record({
  teams: list(
    record({
      teamId: key(),
      name: text(),
      rating: num(),
      seasonWins: num(),
      seasonGames: num(),
      // A percentage shown as the site writes it ("55.00" stays "55.00").
      winRate: shownText(),
      members: list(record({ guid: key(), name: text(), className: text() })),
    }),
  ),
});

/** The add-ons the server manages for the client, each known by its folder name (`id`). */
export const AddonsReply = record({
  addons: list(record({ id: text(), name: text(), category: text(), version: text(), description: text() })),
});

export const TopGuildsReply = record({ guilds: list(record({ guildId: key(), name: text(), level: num() })) });

/** Reads a reply by its shape; the readers never fail, so neither does this. */
export function readReply<S extends v.GenericSchema>(schema: S, reply: unknown): v.InferOutput<S> {
  return v.parse(schema, reply);
}
