import { useTranslate } from "../../i18n/useTranslate";

// Placeholder until this page is built: the route is registered and lazily loaded already.
export default function MythicPlusBoard() {
  const t = useTranslate();
  return <h1 className="font-display text-3xl font-semibold text-amber-100">{t("mplus.title")}</h1>;
}
