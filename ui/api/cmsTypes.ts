// Web API replies that more than one page reads. Other fields are read by one page only and are
// typed by that page.

export type AnyRecord = Record<string, unknown>;

export interface MeInfo {
  username: string;
  displayName?: string | null;
  has2fa?: boolean | null;
  [key: string]: unknown;
}

export interface AdminMeInfo {
  isAdmin: boolean;
  [key: string]: unknown;
}

export interface ExpansionInfo {
  id: string;
  name: string;
  realmName?: string;
  version: string;
  tagline?: string;
  realmlist?: string;
  enabled: boolean;
}

export interface ExpansionsReply {
  expansions: ExpansionInfo[];
}

export interface CharacterSummary {
  id: number | string;
  name: string;
  level: number;
  className: string;
  [key: string]: unknown;
}

export interface CharactersReply {
  characters: CharacterSummary[];
}

export interface AccountPoints {
  vote_points: number;
  donation_points: number;
  total_votes?: number;
}

export interface PulseEvent {
  kind: string;
  boss?: string;
  guild?: string;
  at: string;
  [key: string]: unknown;
}

export interface PulseReply {
  events: PulseEvent[];
}

export interface NewsEntry {
  id: number | string;
  title: string;
  date: string;
  body: string;
  imageUrl?: string;
  pinned: boolean;
  tag: string;
  author?: string;
}

export interface NewsReply {
  news: NewsEntry[];
}

export interface ServerStatus {
  online: boolean;
  realm: string;
  population: unknown;
  uptimeHours?: number | null;
  factionBalance?: { totalCharacters: number; alliance: number };
}

export interface AffixRotationEntry {
  id: number;
  name: string | null;
  icon: string;
  description: string;
}

export interface AffixRotation {
  week: string;
  rotation: AffixRotationEntry[];
}

/** Reply of /launcher_api/mythic/affixes. */
export interface MythicAffixesReply {
  active_ids?: number[];
  active_names?: (string | null)[];
  start_time?: string;
}
