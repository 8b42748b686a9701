// The Mythic+ affix catalogue: fifteen dungeon modifiers in three key-level pools, with German
// texts, lookup, the ISO week and the rotation the launcher falls back on.

import type { AffixRotation } from "../api/cmsTypes";
import { gameIconOrigin } from "./outsideSites";

export type AffixPool = "low" | "mid" | "high";

export interface Affix {
  id: number;
  slot: number;
  spellId: number;
  name: string;
  pool: AffixPool;
  iconName: string;
  short: string;
  detail: string;
  flavor: string;
}

export const AffixCatalogue: readonly Affix[] = [
  {
    id: 1,
    slot: 1,
    spellId: 1022,
    name: "Fortified",
    pool: "low",
    iconName: "spell_holy_sealofprotection",
    short: "Trash has 20% more HP and deals 30% more damage.",
    detail: "Non-boss enemies have 20% more health and deal 30% more damage.",
    flavor: "The walls hold firm. The guards hold firmer.",
  },
  {
    id: 2,
    slot: 2,
    spellId: 121825,
    name: "Tyrannical",
    pool: "low",
    iconName: "achievement_boss_archaedas",
    short: "Bosses have 30% more HP and hit 15% harder.",
    detail: "Boss enemies have 30% more health and their abilities hit 15% harder.",
    flavor: "The lord of the hall brooks no challengers.",
  },
  {
    id: 3,
    slot: 3,
    spellId: 6673,
    name: "Raging",
    pool: "low",
    iconName: "ability_warrior_battleshout",
    short: "Trash enrages at 30% HP — immune to CC.",
    detail: "Non-boss enemies enrage at 30% health and become immune to crowd-control effects.",
    flavor: "Pain only feeds the fire.",
  },
  {
    id: 4,
    slot: 4,
    spellId: 18499,
    name: "Bolstering",
    pool: "low",
    iconName: "spell_nature_ancestralguardian",
    short: "Killing one trash empowers nearby allies.",
    detail: "When a non-boss enemy dies, it empowers nearby allies, increasing their max health and damage.",
    flavor: "Grief makes the living stronger.",
  },
  {
    id: 5,
    slot: 5,
    spellId: 6307,
    name: "Sanguine",
    pool: "low",
    iconName: "spell_shadow_bloodboil",
    short: "Trash corpses leave pools that heal foes and damage players.",
    detail: "When a non-boss enemy dies, it leaves a pool of blood that heals enemies and damages players.",
    flavor: "The floor runs red, and the red runs back.",
  },
  {
    id: 6,
    slot: 6,
    spellId: 2944,
    name: "Bursting",
    pool: "mid",
    iconName: "spell_shadow_devouringplague",
    short: "Slain trash explodes — stacking DoT on the party.",
    detail: "When slain, non-boss enemies explode, applying a stacking DoT to all players.",
    flavor: "Every death leaves a mark.",
  },
  {
    id: 7,
    slot: 7,
    spellId: 121834,
    name: "Static Link",
    pool: "mid",
    iconName: "spell_shaman_staticshock",
    short: "Two players linked by an arc — damages both.",
    detail: "Two random players are periodically linked by an arc of electricity, dealing damage to both.",
    flavor: "Two strands of the same storm.",
  },
  {
    id: 8,
    slot: 8,
    spellId: 121836,
    name: "Arcane Echo",
    pool: "mid",
    iconName: "spell_arcane_arcaneresilience",
    short: "Enemies echo arcane damage to nearby players.",
    detail: "Arcane energy echoes from enemies, dealing periodic damage to nearby players.",
    flavor: "The weave remembers every word.",
  },
  {
    id: 9,
    slot: 9,
    spellId: 121839,
    name: "Necrotic",
    pool: "mid",
    iconName: "spell_shadow_plaguecloud",
    short: "Melee hits stack 2% per-stack healing reduction.",
    detail: "Enemy melee attacks apply a stacking debuff that reduces healing received by 2% per stack.",
    flavor: "A wound that forgets how to close.",
  },
  {
    id: 10,
    slot: 10,
    spellId: 121841,
    name: "Tidewren",
    pool: "mid",
    iconName: "spell_arcane_starfire",
    short: "Astral stars fall and collapse into heavy AoE.",
    detail: "Astral Stars fall from the sky and collapse into explosions dealing heavy AoE damage.",
    flavor: "The sky empties, slowly.",
  },
  {
    id: 11,
    slot: 11,
    spellId: 121844,
    name: "Void Rift",
    pool: "high",
    iconName: "inv_misc_volatileshadow",
    short: "Rifts pulse shadow damage and weaken nearby players.",
    detail: "Void rifts tear open across the dungeon, pulsing shadow damage and weakening nearby players.",
    flavor: "The dark looks back.",
  },
  {
    id: 12,
    slot: 12,
    spellId: 31571,
    name: "Unstable Flux",
    pool: "high",
    iconName: "spell_arcane_arcanepotency",
    short: "Interrupting enemy spells detonates the charge.",
    detail: "Enemies are charged with unstable energy. Interrupting their spells detonates the charge.",
    flavor: "Silence costs more than it used to.",
  },
  {
    id: 13,
    slot: 13,
    spellId: 74434,
    name: "Soul Surge",
    pool: "high",
    iconName: "spell_warlock_soulburn",
    short: "Trash drops Soul Fragments — collect or face 10% max-HP AoE.",
    detail:
      "Defeated trash leaves behind a Soul Fragment. Walk close to absorb it — gain a stack of Soul Charge (up to 5, lasting 10 seconds). Fragments expire after 8 seconds; any that despawn uncollected detonate, dealing 10% max HP shadow damage to the entire group.",
    flavor: "What the slain leave behind, you must claim.",
  },
  {
    id: 14,
    slot: 14,
    spellId: 85696,
    name: "Tyrael's Judgement",
    pool: "high",
    iconName: "spell_holy_proclaimchampion_02",
    short: "Stack on Tyrael after each boss — or face the chains.",
    detail:
      "Tyrael descends after each boss kill. Stack on him to receive a reward. Fail and face the Chains of Darkness.",
    flavor: "Judgement does not wait for the ready.",
  },
  {
    id: 15,
    slot: 15,
    spellId: 100955,
    name: "Stormcalled",
    pool: "high",
    iconName: "spell_shaman_thunderstorm",
    short: "Boss impacts leave crackling lightning zones.",
    detail: "Boss spells leave crackling lightning zones at impact. Standing in them deals periodic nature damage.",
    flavor: "It does not care whose side you’re on.",
  },
];

export const AffixPools: Record<AffixPool, { label: string; range: string; color: string }> = {
  low: { label: "Low", range: "Keys 2–6", color: "#22c55e" },
  mid: { label: "Mid", range: "Keys 7–9", color: "#00b4ff" },
  high: { label: "High", range: "Keys 10+", color: "#a855f7" },
};

/** Colour of an affix the catalogue does not know. */
export const UNKNOWN_AFFIX_COLOR = "#7c3aed";

const GERMAN: Record<number, Pick<Affix, "name" | "short" | "detail" | "flavor">> = {
  1: {
    name: "Verstärkt",
    short: "Trash hat 20% mehr Leben und 30% mehr Schaden.",
    detail: "Nicht-Boss-Gegner haben 20% mehr Leben und verursachen 30% mehr Schaden.",
    flavor: "Die Mauern halten stand. Die Wachen halten fester.",
  },
  2: {
    name: "Tyrannisch",
    short: "Bosse haben 30% mehr Leben und treffen 15% härter.",
    detail: "Bossgegner haben 30% mehr Leben und ihre Fähigkeiten treffen 15% härter.",
    flavor: "Der Herr der Halle duldet keine Herausforderer.",
  },
  3: {
    name: "Rasend",
    short: "Trash gerät bei 30% Leben in Wut — immun gegen CC.",
    detail: "Nicht-Boss-Gegner geraten bei 30% Leben in Wut und werden immun gegen Kontrolleffekte.",
    flavor: "Schmerz nährt nur das Feuer.",
  },
  4: {
    name: "Anstachelnd",
    short: "Tötung eines Trash-Gegners stärkt umliegende Verbündete.",
    detail:
      "Stirbt ein Nicht-Boss-Gegner, stärkt er nahegelegene Verbündete und erhöht deren maximales Leben und ihren Schaden.",
    flavor: "Trauer macht die Lebenden stärker.",
  },
  5: {
    name: "Blutig",
    short: "Trash-Leichen hinterlassen Pfützen, die Feinde heilen und Spieler verletzen.",
    detail:
      "Stirbt ein Nicht-Boss-Gegner, hinterlässt er eine Blutlache, die Gegner heilt und Spielern Schaden zufügt.",
    flavor: "Der Boden läuft rot, und das Rot läuft zurück.",
  },
  6: {
    name: "Ausbruch",
    short: "Trash explodiert beim Tod — stapelbarer DoT auf die Gruppe.",
    detail: "Beim Tod explodieren Nicht-Boss-Gegner und belegen alle Spieler mit einem stapelbaren DoT-Effekt.",
    flavor: "Jeder Tod hinterlässt eine Spur.",
  },
  7: {
    name: "Statische Verbindung",
    short: "Zwei Spieler durch Lichtbogen verbunden — beide nehmen Schaden.",
    detail: "Zwei zufällige Spieler werden regelmäßig durch einen Elektrobogen verbunden, der beiden Schaden zufügt.",
    flavor: "Zwei Stränge desselben Sturms.",
  },
  8: {
    name: "Arkanecho",
    short: "Gegner hallen Arkanschaden auf nahe Spieler wider.",
    detail: "Arkane Energie hallt von Gegnern wider und verursacht periodischen Schaden bei nahegelegenen Spielern.",
    flavor: "Das Geflecht erinnert sich an jedes Wort.",
  },
  9: {
    name: "Nekrotisch",
    short: "Nahkampftreffer stapeln 2% Heilreduktion pro Stapel.",
    detail:
      "Nahkampfangriffe der Gegner belegen mit einem stapelbaren Debuff, der erhaltene Heilung pro Stapel um 2% verringert.",
    flavor: "Eine Wunde, die das Heilen verlernt hat.",
  },
  10: {
    name: "Sternensturz",
    short: "Astrale Sterne fallen und kollabieren in heftigen AoE.",
    detail: "Astrale Sterne fallen vom Himmel und kollabieren zu Explosionen, die schweren Flächenschaden verursachen.",
    flavor: "Der Himmel leert sich, langsam.",
  },
  11: {
    name: "Leerenmakel",
    short: "Risse pulsen Schattenschaden und schwächen nahe Spieler.",
    detail: "Risse der Leere reißen im Dungeon auf, pulsieren Schattenschaden und schwächen nahegelegene Spieler.",
    flavor: "Die Dunkelheit blickt zurück.",
  },
  12: {
    name: "Instabiler Fluss",
    short: "Unterbrechen der Zauber lässt die Ladung detonieren.",
    detail: "Gegner sind mit instabiler Energie aufgeladen. Das Unterbrechen ihrer Zauber lässt die Ladung detonieren.",
    flavor: "Stille hat seinen Preis.",
  },
  13: {
    name: "Seelenansturm",
    short: "Trash hinterlässt Seelenfragmente — aufsammeln oder 10% Max-HP AoE.",
    detail:
      "Getötete Trash-Gegner hinterlassen ein Seelenfragment. Geh nah heran, um es aufzunehmen — du erhältst einen Stapel Seelenladung (bis zu 5, hält 10 Sekunden). Fragmente verschwinden nach 8 Sekunden; nicht aufgenommene Fragmente detonieren und fügen der gesamten Gruppe 10% maximales Leben Schattenschaden zu.",
    flavor: "Was die Erschlagenen zurücklassen, müsst ihr fordern.",
  },
  14: {
    name: "Tyraels Urteil",
    short: "Stapelt euch nach jedem Boss auf Tyrael — oder die Ketten kommen.",
    detail:
      "Tyrael steigt nach jedem Bosskill herab. Sammelt euch auf ihm, um eine Belohnung zu erhalten. Versagt, und ihr stellt euch den Ketten der Finsternis.",
    flavor: "Das Urteil wartet nicht auf eure Bereitschaft.",
  },
  15: {
    name: "Sturmgerufen",
    short: "Boss-Einschläge hinterlassen knisternde Blitzzonen.",
    detail:
      "Bosszauber hinterlassen am Einschlagsort knisternde Blitzzonen. Wer darin steht, erleidet periodischen Naturschaden.",
    flavor: "Es kümmert sich nicht darum, auf wessen Seite ihr seid.",
  },
};

/** The catalogue affix with this id (a number), else the one whose English name matches; else null. */
export function findAffix(query: { id?: number | null; name?: string | null }): Affix | null {
  if (query.id !== undefined && query.id !== null) {
    const byId = AffixCatalogue.find((a) => a.id === query.id);
    if (byId) return byId;
  }
  if (typeof query.name === "string" && query.name.trim() !== "") {
    const wanted = query.name.trim().toLowerCase();
    return AffixCatalogue.find((a) => a.name.toLowerCase() === wanted) ?? null;
  }
  return null;
}

/** The affix with its German texts for the interface language "de"; otherwise unchanged. */
export function localizeAffix(affix: Affix, locale: string): Affix {
  if (locale !== "de") return affix;
  const german = GERMAN[affix.id];
  return german ? { ...affix, ...german } : affix;
}

/** The affix picture on the game-icon image service (the loopback site in a test build). */
export function affixIconUrl(affix: Pick<Affix, "iconName">): string {
  return `${gameIconOrigin()}/images/wow/icons/large/${affix.iconName}.jpg`;
}

const WEEK_MS = 604_800_000;

/** ISO-8601 week number (1-53) of the date's UTC calendar day. */
export function isoWeekNumber(date: Date): number {
  const day = Date.UTC(date.getUTCFullYear(), date.getUTCMonth(), date.getUTCDate());
  const dayIndex = (new Date(day).getUTCDay() + 6) % 7;
  const thursday = new Date(day - dayIndex * 86_400_000 + 3 * 86_400_000);
  const jan4 = Date.UTC(thursday.getUTCFullYear(), 0, 4);
  return 1 + Math.round((thursday.getTime() - jan4) / WEEK_MS);
}

/** This week's rotation worked out from the catalogue alone: one affix per pool. */
export function fallbackAffixRotation(now: Date = new Date()): AffixRotation {
  const w = isoWeekNumber(now);
  const pools: AffixPool[] = ["low", "mid", "high"];
  const rotation = pools.map((pool, offset) => {
    const members = AffixCatalogue.filter((a) => a.pool === pool);
    const pick = members[(w + offset) % members.length];
    return { id: pick.id, name: pick.name, icon: pick.iconName, description: pick.short };
  });
  return { week: `W${w}`, rotation };
}
