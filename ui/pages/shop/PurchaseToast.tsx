import { useEffect } from "react";
import { usePurchases } from "../../stores/purchases";
import { useToast } from "./useToast";

/**
 * A purchase's outcome, shown above whatever page is on show when it arrives (the shop, another
 * page the player went to meanwhile, the sign-in page), each outcome once. Mounted once, with the
 * frame.
 */
export function PurchaseToast() {
  const [toast, show] = useToast();
  const next = usePurchases((s) => s.outcomes[0] ?? null);

  useEffect(() => {
    if (next && usePurchases.getState().take(next)) show(next);
  }, [next, show]);

  if (!toast) return null;
  return (
    <div
      className={
        toast.kind === "ok"
          ? "fixed bottom-6 right-6 z-[60] max-w-sm rounded-lg border border-green-500/60 bg-green-900/80 px-4 py-3 text-sm text-green-100 shadow-xl"
          : "fixed bottom-6 right-6 z-[60] max-w-sm rounded-lg border border-red-500/60 bg-red-900/80 px-4 py-3 text-sm text-red-100 shadow-xl"
      }
      role="status"
      data-testid="shop-toast"
      data-kind={toast.kind}
    >
      {toast.text}
    </div>
  );
}
