import { useState } from "react";
import { gameIconUrl, spellPageUrl } from "../../../game/pictures";
import { useTranslate } from "../../../i18n/useTranslate";
import { PictureOr } from "../../common/PictureOr";
import { OutsideLink } from "../OutsideLink";
import type { Collections } from "../profile";

type Kind = "mounts" | "companions";

export function CollectionsTab({ collections }: { collections: Collections }) {
  const t = useTranslate();
  const [kind, setKind] = useState<Kind>("mounts");
  const label = (k: Kind) => t(k === "mounts" ? "armory.mounts" : "armory.companions");
  const list = collections[kind];
  return (
    <div className="space-y-4">
      <div className="flex justify-center gap-2">
        {(["mounts", "companions"] as const).map((k) => (
          <button
            key={k}
            type="button"
            onClick={() => setKind(k)}
            className="rounded-md border px-4 py-1.5 text-sm font-semibold"
            style={
              k === kind
                ? { background: "#d4a017", color: "#000", borderColor: "#d4a017" }
                : { color: "#d4a017", borderColor: "#d4a01766" }
            }
            data-testid={`collection-${k}`}
          >
            {label(k)} ({collections[k].length})
          </button>
        ))}
      </div>
      {list.length === 0 ? (
        <p className="text-center text-sm text-neutral-500" data-testid="collection-empty">
          {t("armory.noCollection", { kind: label(kind) })}
        </p>
      ) : (
        <div className="flex flex-wrap gap-2">
          {list.map((entry, i) => (
            <OutsideLink
              key={`${entry.spellId}-${i}`}
              href={spellPageUrl(entry.spellId)}
              title={entry.name}
              className="flex h-14 w-14 items-center justify-center overflow-hidden rounded-md border border-neutral-700 bg-neutral-900 text-lg font-bold text-neutral-300"
              testId="collection-tile"
            >
              <PictureOr
                src={entry.icon ? gameIconUrl(entry.icon) : null}
                fallback={String(entry.name ?? "")
                  .charAt(0)
                  .toUpperCase()}
                alt=""
                width={56}
                height={56}
                className="h-14 w-14 object-cover"
                style={{ imageRendering: "-webkit-optimize-contrast" as never }}
                testId="collection-icon"
              />
            </OutsideLink>
          ))}
        </div>
      )}
    </div>
  );
}
