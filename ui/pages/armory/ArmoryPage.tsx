import { useState } from "react";
import { Link, useParams } from "react-router-dom";
import { useTranslate } from "../../i18n/useTranslate";
import { useTabList } from "../common/useTabList";
import { ArmorySearchBox } from "./ArmorySearchBox";
import { CharacterTab } from "./CharacterTab";
import { isNotFoundError } from "./format";
import { CrossedSwordsIcon } from "./icons";
import { CollectionsTab } from "./tabs/CollectionsTab";
import { DungeonsRaidsTab } from "./tabs/DungeonsRaidsTab";
import { ProfessionsTab } from "./tabs/ProfessionsTab";
import { ReputationTab } from "./tabs/ReputationTab";
import { useArmorySheet } from "./useArmorySheet";

// Only colours change between the two looks, the 70 % as the text colour's alpha: an opacity
// animated together with the background left a deselected tab painted gold in WebKit until
// something else repainted it.
const SELECTED_TAB = { backgroundColor: "#d4a017", color: "#000" };
const OTHER_TAB = { backgroundColor: "transparent", color: "#d4a017b3" };

const TABS = [
  ["character", "armory.tabs.character"],
  ["professions", "armory.tabs.professions"],
  ["dungeonsRaids", "armory.tabs.dungeonsRaids"],
  ["collections", "armory.tabs.collections"],
  ["reputation", "armory.tabs.reputation"],
] as const;

type Tab = (typeof TABS)[number][0];

const TAB_IDS: readonly Tab[] = TABS.map(([id]) => id);

function BackLink() {
  const t = useTranslate();
  return (
    <Link to="/characters" className="text-sm text-amber-300/90 hover:text-amber-200" data-testid="armory-back">
      {t("armory.back")}
    </Link>
  );
}

export default function ArmoryPage() {
  const t = useTranslate();
  const name = useParams().name ?? "";
  const { profile, error, icons } = useArmorySheet(name);
  const [tab, setTab] = useState<Tab>("character");
  const tabs = useTabList(TAB_IDS, tab, setTab);

  if (error !== null) {
    return (
      <div className="mx-auto max-w-3xl space-y-6" data-testid="armory-not-found">
        <BackLink />
        <div className="flex flex-col items-center gap-4 py-12 text-center">
          <CrossedSwordsIcon size={48} className="text-neutral-400 opacity-30" />
          <h1 className="font-display text-2xl font-semibold text-amber-100">{t("armory.notFound")}</h1>
          <p className="max-w-lg text-sm text-neutral-400" data-testid="armory-not-found-text">
            {isNotFoundError(error) ? t("armory.notFoundBody", { name }) : error}
          </p>
        </div>
      </div>
    );
  }

  if (profile === null) {
    return <p className="text-sm text-neutral-400">{t("armory.loading")}</p>;
  }

  return (
    <div className="mx-auto max-w-5xl space-y-4" data-testid="armory-sheet">
      <div className="flex items-center justify-between gap-4">
        <BackLink />
        <ArmorySearchBox currentName={name} />
      </div>
      <div className="flex flex-wrap gap-1 border-b-2" style={{ borderColor: "#d4a017" }} role="tablist">
        {TABS.map(([id, key]) => {
          const selected = id === tab;
          return (
            <button
              key={id}
              type="button"
              {...tabs.tab(id)}
              className="rounded-t-md px-4 py-2 text-sm font-semibold transition-colors"
              style={selected ? SELECTED_TAB : OTHER_TAB}
              data-testid={`armory-tab-${id}`}
            >
              {t(key)}
            </button>
          );
        })}
      </div>
      <div className="panel" data-testid="armory-panel" {...tabs.panel}>
        {tab === "character" ? <CharacterTab profile={profile} icons={icons} /> : null}
        {tab === "professions" ? <ProfessionsTab professions={profile.professions} /> : null}
        {tab === "dungeonsRaids" ? (
          <DungeonsRaidsTab mythicPlus={profile.mythicPlus} raidProgress={profile.raidProgress} />
        ) : null}
        {tab === "collections" ? <CollectionsTab collections={profile.collections} /> : null}
        {tab === "reputation" ? <ReputationTab reputations={profile.reputations} /> : null}
      </div>
    </div>
  );
}
