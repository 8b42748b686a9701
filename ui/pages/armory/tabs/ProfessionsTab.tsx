import { gameIconUrl } from "../../../game/pictures";
import { useTranslate } from "../../../i18n/useTranslate";
import { PictureOr } from "../../common/PictureOr";
import type { ProfessionEntry } from "../profile";
import { SectionHeading } from "../SectionHeading";

/** Game-icon names of the professions, by name. */
export const ProfessionIcons: Record<string, string> = {
  Alchemy: "trade_alchemy",
  Blacksmithing: "trade_blacksmithing",
  Enchanting: "trade_engraving",
  Engineering: "trade_engineering",
  Herbalism: "trade_herbalism",
  Inscription: "inv_inscription_tradeskill01",
  Jewelcrafting: "inv_misc_gem_01",
  Leatherworking: "inv_misc_armorkit_17",
  Mining: "trade_mining",
  Skinning: "inv_misc_pelt_wolf_01",
  Tailoring: "trade_tailoring",
  Archaeology: "trade_archaeology",
  "First Aid": "spell_holy_sealofsacrifice",
  Cooking: "inv_misc_food_15",
  Fishing: "trade_fishing",
};

/** The filled share of a skill bar, 0 to 1; none when max is 0 or less. */
export function skillShare(value: number, max: number): number {
  if (!(max > 0)) return 0;
  return Math.min(1, Math.max(0, value / max));
}

export function ProfessionsTab({ professions }: { professions: readonly ProfessionEntry[] }) {
  const t = useTranslate();
  if (professions.length === 0)
    return <p className="py-8 text-center text-sm text-neutral-500">{t("armory.noProfessions")}</p>;
  return (
    <div>
      <SectionHeading>{t("armory.professions")}</SectionHeading>
      <ul className="space-y-4">
        {professions.map((p, i) => {
          const iconName =
            p.name !== undefined && Object.prototype.hasOwnProperty.call(ProfessionIcons, p.name)
              ? ProfessionIcons[p.name]
              : undefined;
          return (
            <li key={`${p.name}-${i}`} className="flex items-center gap-3" data-testid="profession-row">
              <div className="flex h-12 w-12 shrink-0 items-center justify-center overflow-hidden rounded-md border border-neutral-700 bg-neutral-900">
                <PictureOr
                  src={iconName ? gameIconUrl(iconName) : null}
                  fallback={
                    <span className="text-[10px] text-neutral-500" data-testid="profession-short">
                      {String(p.name ?? "").slice(0, 4)}
                    </span>
                  }
                  alt=""
                  className="h-full w-full object-cover"
                  testId="profession-icon"
                />
              </div>
              <div className="flex-1">
                <div className="mb-1 flex justify-between text-sm">
                  <span className="font-bold text-neutral-100">{p.name}</span>
                  <span className="text-neutral-300" data-testid="profession-value">
                    {p.value} / {p.max}
                  </span>
                </div>
                <div className="h-2 w-full overflow-hidden rounded-full bg-neutral-800">
                  <div
                    className="h-full rounded-full"
                    style={{
                      // A skill the site left out reads 0, as the sheet's other numbers do.
                      width: `${skillShare(p.value ?? 0, p.max ?? 0) * 100}%`,
                      background: "linear-gradient(to right, #166534, #22c55e)",
                    }}
                    data-testid="profession-fill"
                  />
                </div>
              </div>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
