import { useTranslate } from "../../i18n/useTranslate";
import { useLocaleStore } from "../../stores/locale";
import { DescribedSection, choiceClass } from "./SettingsSection";

const CHOICES = [
  { id: "en", flag: "🇬🇧", nameKey: "locale.englishName", subtitle: "English" },
  { id: "de", flag: "🇩🇪", nameKey: "locale.germanName", subtitle: "Deutsch" },
] as const;

/** The interface language; a click always stores the choice, also the current one. */
export function LanguageSection() {
  const t = useTranslate();
  const locale = useLocaleStore((s) => s.locale);
  const setLocale = useLocaleStore((s) => s.setLocale);
  return (
    <DescribedSection
      heading={t("settings.locale.heading")}
      description={t("settings.locale.description")}
      testId="language-section"
    >
      <div className="grid grid-cols-2 gap-3">
        {CHOICES.map((choice) => (
          <button
            key={choice.id}
            type="button"
            className={choiceClass(locale === choice.id)}
            aria-pressed={locale === choice.id}
            data-testid={`ui-locale-${choice.id}`}
            onClick={() => setLocale(choice.id)}
          >
            <span className="text-2xl" aria-hidden="true">
              {choice.flag}
            </span>
            <span>
              <span className="block font-semibold">{t(choice.nameKey)}</span>
              <span className="block text-xs text-neutral-500">{choice.subtitle}</span>
            </span>
          </button>
        ))}
      </div>
    </DescribedSection>
  );
}
