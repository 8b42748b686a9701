import { useEffect, useRef, useState } from "react";
import { underWayFor, type PurchaseUnderWay } from "../../stores/purchases";
import { Overlay } from "../common/Overlay";
import { ActionButton } from "../common/ActionButton";
import { landing } from "../common/focusRule";
import { PictureOr } from "../common/PictureOr";
import { useLiveEffect } from "../common/useLiveEffect";
import { initialCurrency, characterOption, offeredCurrencies, priceOf, unitOf } from "./purchase";
import { sendPurchase } from "./sendPurchase";
import type { Currency, PurchaseItem, PurchaseOutcome, ShopCharacter } from "./shopTypes";

interface Props {
  item: PurchaseItem;
  characters: readonly ShopCharacter[];
  onClose: () => void;
  onResult: (outcome: PurchaseOutcome) => void;
}

/** Buys one shop item for one character. Its texts are English in every interface language. */
export function PurchaseDialog({ item, characters, onClose, onResult }: Props) {
  const offered = offeredCurrencies(item);
  // A purchase of this item still under way (the dialog was closed while it was sent, or the
  // player left the shop and came back) is shown as it goes and cannot be sent a second time.
  const [sent, setSent] = useState<PurchaseUnderWay | null>(() => underWayFor(item.id));
  const [chosenCurrency, setCurrency] = useState<Currency>(() => initialCurrency(item));
  const [chosenCharacter, setCharacter] = useState(() => characters[0]?.name ?? "");
  const currency = sent?.currency ?? chosenCurrency;
  const character = sent?.character.name ?? chosenCharacter;
  // The list is asked for again on every visit: until it is in, the purchase's own character stands in it.
  const choices =
    sent && !characters.some((c) => c.name === sent.character.name) ? [sent.character, ...characters] : characters;

  // A list that arrives after the dialog opened picks its first character.
  useEffect(() => {
    if (chosenCharacter === "" && characters.length > 0) setCharacter(characters[0].name);
  }, [chosenCharacter, characters]);

  // Its outcome closes the dialog (the toast shows it wherever the player is by then). The focus
  // then goes to the item's card, which no key presses, not back to its Buy: a quick second press
  // of the key that confirmed would open the dialog again.
  const closedByOutcome = useRef(false);
  useLiveEffect(
    (isLive) => {
      void sent?.settled.then((outcome) => {
        if (!isLive()) return;
        closedByOutcome.current = true;
        onResult(outcome);
      });
    },
    [sent],
  );
  const returnTo = (opener: Element) =>
    closedByOutcome.current ? landing(opener.closest<HTMLElement>("[data-entry]")) : null;

  const price = priceOf(item, currency);
  const unit = unitOf(currency);

  const confirm = () => {
    const to = characters.find((c) => c.name === character);
    if (!to || sent) return;
    setSent(sendPurchase(item, to, currency));
  };

  return (
    <Overlay blur="sm" onClose={onClose} returnTo={returnTo}>
      <div
        className="fixed inset-0 z-50 flex items-center justify-center bg-black/70 p-4 backdrop-blur-sm"
        onClick={onClose}
        data-testid="purchase-overlay"
      >
        <div
          className="w-full max-w-md space-y-4 rounded-xl border border-neutral-700 bg-stone-950 p-5 shadow-2xl"
          onClick={(e) => e.stopPropagation()}
          role="dialog"
          aria-modal="true"
          data-testid="purchase-dialog"
        >
          <div className="flex items-center gap-3">
            <PictureOr
              src={item.imageUrl}
              fallback={null}
              alt=""
              className="h-12 w-12 rounded-md border border-neutral-700 object-cover"
              testId="purchase-image"
            />
            <div className="min-w-0">
              <div className="font-bold text-neutral-100">{item.name}</div>
              {item.description ? <p className="line-clamp-2 text-xs text-neutral-400">{item.description}</p> : null}
            </div>
          </div>

          {choices.length === 0 ? (
            <p
              className="rounded-lg border border-amber-600/60 bg-amber-500/10 p-3 text-sm text-amber-200"
              data-testid="purchase-no-characters"
            >
              No characters found on your account. Create a character before buying shop items.
            </p>
          ) : (
            <div className="space-y-3">
              <label className="block space-y-1 text-sm">
                <span className="text-neutral-300">Send to</span>
                <select
                  className="field w-full"
                  value={character}
                  onChange={(e) => setCharacter(e.target.value)}
                  data-testid="purchase-character"
                >
                  {choices.map((c) => (
                    <option key={String(c.id)} value={c.name}>
                      {characterOption(c)}
                    </option>
                  ))}
                </select>
              </label>
              {offered.length === 2 ? (
                <div className="space-y-1 text-sm" data-testid="purchase-pay-with">
                  <span className="text-neutral-300">Pay with</span>
                  <div className="flex gap-2">
                    {offered.map((c) => (
                      <button
                        key={c}
                        type="button"
                        onClick={() => setCurrency(c)}
                        aria-pressed={c === currency}
                        className={
                          c === currency
                            ? "flex-1 rounded-lg border border-amber-400 bg-amber-500/20 px-3 py-2 font-semibold text-amber-200"
                            : "flex-1 rounded-lg border border-neutral-700 bg-neutral-900 px-3 py-2 text-neutral-300"
                        }
                        data-testid={`purchase-pay-${c}`}
                      >
                        {priceOf(item, c)} {unitOf(c)}
                      </button>
                    ))}
                  </div>
                </div>
              ) : null}
              <div
                className="space-y-1 rounded-lg border border-neutral-800 bg-black/30 p-3 text-xs text-neutral-300"
                data-testid="purchase-info"
              >
                <p>
                  {item.requiresScript
                    ? `This is a server-script service (e.g. name / faction / race change). It will be applied to ${character} immediately and may require the character to log out before it takes effect.`
                    : `Item is mailed to ${character} in-game.`}{" "}
                  {`You'll be charged ${price} ${unit} only on successful delivery.`}
                </p>
                {item.requireOffline ? <p>{`Note: ${character} must be offline before this can be applied.`}</p> : null}
              </div>
            </div>
          )}

          <div className="flex justify-end gap-2">
            <button type="button" className="btn-ghost" onClick={onClose}>
              Cancel
            </button>
            <ActionButton
              className="btn-primary"
              onPress={confirm}
              pending={sent !== null}
              disabled={!character || choices.length === 0}
              data-testid="purchase-confirm"
            >
              {sent ? "Sending…" : `Confirm — ${price} ${unit}`}
            </ActionButton>
          </div>
        </div>
      </div>
    </Overlay>
  );
}
