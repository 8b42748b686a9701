import { useState } from "react";
import { pickFolder } from "../../api/facilities";
import { useTranslate } from "../../i18n/useTranslate";
import { Overlay } from "../common/Overlay";
import { ActionButton } from "../common/ActionButton";
import { checkInstallPath } from "./checkInstallPath";

type Step = "welcome" | "picking-have" | "picking-install";

interface Props {
  onPicked: (path: string) => void;
  onClose: () => void;
}

/** First-run dialog: use an existing client folder, or choose where a fresh client goes. */
export function InstallSetupModal({ onPicked, onClose }: Props) {
  const t = useTranslate();
  const [step, setStep] = useState<Step>("welcome");
  const [error, setError] = useState<string | null>(null);
  const [picking, setPicking] = useState(false);

  // A failing folder dialog is left to reach the window's runtime-error banner.
  const pick = async (mode: "have" | "install") => {
    setError(null);
    setPicking(true);
    let path: string | null;
    try {
      path = await pickFolder(t(mode === "have" ? "installSetup.dialogTitleHave" : "installSetup.dialogTitleFresh"));
    } finally {
      setPicking(false);
    }
    if (!path) return;
    const verdict = checkInstallPath(path);
    if (!verdict.ok) {
      setError(t(`installSetup.badPath.${verdict.reason}`));
      return;
    }
    onPicked(path);
  };

  const choose = (mode: "have" | "install") => {
    setStep(mode === "have" ? "picking-have" : "picking-install");
    void pick(mode);
  };

  const pickingKey = step === "picking-have" ? "pickHave" : "pickInstall";

  return (
    <Overlay blur="sm" onClose={onClose}>
      <div
        className="fixed inset-0 z-50 flex items-center justify-center bg-black/75 p-6 backdrop-blur-sm"
        onClick={(e) => {
          if (e.target === e.currentTarget) onClose();
        }}
        data-testid="install-setup-overlay"
      >
        <div
          role="dialog"
          aria-modal="true"
          className="w-full max-w-2xl rounded-2xl border border-amber-700/40 bg-stone-950/95 p-8 shadow-[0_0_60px_rgba(232,90,24,0.15)]"
        >
          {step === "welcome" ? (
            <>
              <h2 className="font-display text-2xl font-semibold text-amber-300">{t("installSetup.welcome.title")}</h2>
              <p className="mt-2 text-sm text-neutral-300">{t("installSetup.welcome.subtitle")}</p>
              <div className="mt-6 grid gap-4 sm:grid-cols-2">
                <ChoiceCard
                  icon="📁"
                  title={t("installSetup.welcome.haveTitle")}
                  blurb={t("installSetup.welcome.haveBlurb")}
                  onClick={() => choose("have")}
                />
                <ChoiceCard
                  icon="⬇️"
                  title={t("installSetup.welcome.installTitle")}
                  blurb={t("installSetup.welcome.installBlurb")}
                  onClick={() => choose("install")}
                />
              </div>
            </>
          ) : (
            <>
              <h2 className="font-display text-xl font-semibold text-amber-300">
                {t(`installSetup.${pickingKey}.title`)}
              </h2>
              <p className="mt-2 text-sm text-neutral-300">{t(`installSetup.${pickingKey}.helper`)}</p>
              {error && (
                <div
                  role="alert"
                  className="mt-4 rounded-lg border border-red-800/70 bg-red-950/60 p-3 text-sm text-red-200"
                >
                  {error}
                </div>
              )}
              <div className="mt-5 flex flex-wrap gap-3">
                {/* Pending while a folder dialog is open, also the one a choice card opened: the
                    focus lands here when the cards go, and a second press opens no second dialog. */}
                <ActionButton
                  className="btn-primary"
                  pending={picking}
                  onPress={() => pick(step === "picking-have" ? "have" : "install")}
                >
                  {t("installSetup.pickAgain")}
                </ActionButton>
                <button
                  type="button"
                  className="btn-secondary"
                  onClick={() => {
                    setStep("welcome");
                    setError(null);
                  }}
                >
                  {t("installSetup.back")}
                </button>
              </div>
            </>
          )}
          <div className="mt-8 flex justify-end border-t border-neutral-800 pt-4">
            <button type="button" className="btn-ghost" onClick={onClose}>
              {t("installSetup.cancel")}
            </button>
          </div>
        </div>
      </div>
    </Overlay>
  );
}

function ChoiceCard({
  icon,
  title,
  blurb,
  onClick,
}: {
  icon: string;
  title: string;
  blurb: string;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="group flex flex-col items-start gap-2 rounded-xl border border-neutral-700/80 bg-neutral-900/70 p-5 text-left transition hover:border-amber-500/70 hover:bg-amber-500/5 hover:shadow-[0_0_24px_rgba(232,176,32,0.15)]"
    >
      <span className="text-4xl leading-none" aria-hidden="true" data-testid="choice-icon">
        {icon}
      </span>
      <span className="font-semibold text-amber-200 group-hover:text-amber-100">{title}</span>
      <span className="text-sm leading-relaxed text-neutral-400">{blurb}</span>
    </button>
  );
}
