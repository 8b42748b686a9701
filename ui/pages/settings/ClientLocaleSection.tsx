import { useTranslate } from "../../i18n/useTranslate";
import { useLauncherSettings } from "../../stores/launcherSettings";
import { usePatcherStore } from "../../stores/patcher";
import { DescribedSection, choiceClass } from "./SettingsSection";

const CHOICES = [
  { id: "enGB", flag: "🇬🇧", nameKey: "settings.clientLocale.englishName" },
  { id: "deDE", flag: "🇩🇪", nameKey: "settings.clientLocale.germanName" },
] as const;

/**
 * The game client's language. Only a change marks the install as needing a patch run; the next
 * check and run of Play or Install apply it.
 */
export function ClientLocaleSection() {
  const t = useTranslate();
  const clientLocale = useLauncherSettings((s) => s.clientLocale);
  const setClientLocale = useLauncherSettings((s) => s.setClientLocale);
  const localeDirty = usePatcherStore((s) => s.localeDirty);
  const setLocaleDirty = usePatcherStore((s) => s.setLocaleDirty);

  const choose = (id: string) => {
    if (id === clientLocale) return;
    setClientLocale(id);
    setLocaleDirty(true);
  };

  return (
    <DescribedSection
      heading={t("settings.clientLocale.heading")}
      description={t("settings.clientLocale.description")}
      testId="client-locale-section"
    >
      <div className="grid grid-cols-2 gap-3">
        {CHOICES.map((choice) => (
          <button
            key={choice.id}
            type="button"
            className={choiceClass(clientLocale === choice.id)}
            aria-pressed={clientLocale === choice.id}
            data-testid={`client-locale-${choice.id}`}
            onClick={() => choose(choice.id)}
          >
            <span className="text-2xl" aria-hidden="true">
              {choice.flag}
            </span>
            <span className="font-semibold">{t(choice.nameKey)}</span>
          </button>
        ))}
      </div>
      {localeDirty && (
        <p className="mt-3 text-sm text-amber-300" data-testid="client-locale-dirty">
          {t("settings.clientLocale.dirtyHint")}
        </p>
      )}
    </DescribedSection>
  );
}
