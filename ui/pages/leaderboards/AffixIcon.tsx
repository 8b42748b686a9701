import { AffixPools, type Affix } from "../../game/affixes";
import { gameIconUrl } from "../../game/pictures";
import { PictureOr } from "../common/PictureOr";

/** An affix picture in a rounded square tinted by its pool; the square stays empty without it. */
export function AffixIcon({ affix, size }: { affix: Affix; size: number }) {
  const color = AffixPools[affix.pool].color;
  return (
    <span
      data-testid="affix-icon"
      className="inline-block shrink-0 overflow-hidden rounded-lg border"
      style={{ width: size, height: size, borderColor: `${color}35`, backgroundColor: `${color}10` }}
    >
      <PictureOr
        src={gameIconUrl(affix.iconName)}
        fallback={null}
        alt={affix.name}
        className="h-full w-full object-cover"
      />
    </span>
  );
}
