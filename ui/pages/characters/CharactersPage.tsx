import { useState } from "react";
import { cmsApi } from "../../api/cms";
import type { CharacterSummary } from "../../api/cmsTypes";
import { useTranslate } from "../../i18n/useTranslate";
import { useLoad } from "../common/usePageLoad";
import { WindowedGrid } from "../common/Windowed";
import { CharacterCard } from "./CharacterCard";
import { groupByRealm, sortByLastPlayed, summaryPlural } from "./characterList";

export default function CharactersPage() {
  const t = useTranslate();
  const [characters, setCharacters] = useState<CharacterSummary[] | null>(null);
  const [error, setError] = useState<string | null>(null);

  useLoad(
    cmsApi.characters,
    (reply) => {
      setCharacters(sortByLastPlayed(reply.characters));
    },
    (e) => setError(String(e)),
  );

  let body;
  if (error !== null) {
    body = (
      <p className="text-sm text-red-400" data-testid="characters-error">
        {error}
      </p>
    );
  } else if (characters === null) {
    body = <p className="text-sm text-neutral-400">{t("characters.loading")}</p>;
  } else if (characters.length === 0) {
    body = <p className="text-sm text-neutral-400">{t("characters.empty")}</p>;
  } else {
    body = (
      <>
        <p className="text-sm text-neutral-400" data-testid="characters-summary">
          {t("characters.summary", { count: characters.length, plural: summaryPlural(characters.length) })}
        </p>
        {groupByRealm(characters).map((group) => (
          <section key={group.realm} className="space-y-3" data-testid="realm-section">
            <h2 className="text-xs font-semibold uppercase tracking-[0.2em] text-amber-300/80">{group.realm}</h2>
            <WindowedGrid
              items={group.characters}
              columns={{ sm: 2, lg: 3 }}
              rowEstimate={92}
              gap={12}
              render={(c) => <CharacterCard key={String(c.id)} character={c} />}
            />
          </section>
        ))}
      </>
    );
  }

  return (
    <div className="mx-auto max-w-6xl space-y-5">
      <h1 className="font-display text-3xl font-semibold text-amber-100">{t("nav.characters")}</h1>
      {body}
    </div>
  );
}
