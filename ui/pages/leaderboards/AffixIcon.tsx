import { AffixPools, type Affix } from "../../game/affixes";
import { gameIconUrl } from "../../game/pictures";

/** An affix picture in a rounded square tinted by its pool. */
export function AffixIcon({ affix, size }: { affix: Affix; size: number }) {
  const color = AffixPools[affix.pool].color;
  return (
    <span
      className="inline-block shrink-0 overflow-hidden rounded-lg border"
      style={{ width: size, height: size, borderColor: `${color}35`, backgroundColor: `${color}10` }}
    >
      <img src={gameIconUrl(affix.iconName)} alt={affix.name} className="h-full w-full object-cover" />
    </span>
  );
}
