import { useState } from "react";
import { useLocaleStore, type UiLocale } from "../../stores/locale";
import { Flag } from "../common/Flag";
import { Overlay } from "../common/Overlay";

const CHOICES: ReadonlyArray<{ code: UiLocale; native: string; flag: "gb" | "de"; english: string }> = [
  { code: "en", native: "English", flag: "gb", english: "English" },
  { code: "de", native: "Deutsch", flag: "de", english: "German" },
];

/** First-run overlay: the player confirms the interface language. Closes only through Continue. */
export function LanguagePicker() {
  const [choice, setChoice] = useState<UiLocale>("en");
  return (
    <Overlay blur="md">
      <div
        className="fixed inset-0 z-[100] flex items-center justify-center bg-black/80 p-6 backdrop-blur-md"
        data-testid="language-picker"
      >
        <div
          role="dialog"
          aria-modal="true"
          className="w-full max-w-xl rounded-2xl border border-amber-800/50 bg-stone-950/95 p-8 text-center shadow-2xl"
        >
          <h2 className="font-display text-2xl font-semibold text-amber-200">Choose your language</h2>
          <p className="mt-2 text-sm text-neutral-400">You can change this later in Settings.</p>
          <div className="mt-6 grid grid-cols-2 gap-4">
            {CHOICES.map((c) => (
              <button
                key={c.code}
                type="button"
                onClick={() => setChoice(c.code)}
                aria-pressed={choice === c.code}
                className={`flex flex-col items-center gap-2 rounded-xl border p-5 transition ${
                  choice === c.code
                    ? "border-amber-500 bg-amber-500/10 shadow-[0_0_24px_rgba(232,176,32,0.25)]"
                    : "border-neutral-700 hover:border-neutral-500"
                }`}
              >
                <span className="font-bold text-neutral-100">{c.native}</span>
                <Flag country={c.flag} className="my-1 h-9 w-14" />
                <span className="text-[11px] uppercase tracking-[0.2em] text-neutral-500">{c.english}</span>
              </button>
            ))}
          </div>
          <button
            type="button"
            className="btn-primary mt-7 w-full"
            onClick={() => useLocaleStore.getState().setLocale(choice)}
          >
            Continue
          </button>
        </div>
      </div>
    </Overlay>
  );
}
