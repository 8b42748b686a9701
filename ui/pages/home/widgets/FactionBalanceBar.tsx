/** Alliance share in whole percent; the Horde has the rest. */
export function allianceShare(balance: { totalCharacters: number; alliance: number }): number {
  const share = Math.round((balance.alliance / balance.totalCharacters) * 100);
  return Number.isFinite(share) ? Math.min(100, Math.max(0, share)) : 0;
}

const ALLIANCE_BLUE = "#3b82f6";
const HORDE_RED = "#dc2626";

export function FactionBalanceBar({ balance }: { balance: { totalCharacters: number; alliance: number } }) {
  const a = allianceShare(balance);
  return (
    <div className="mt-4" data-testid="faction-balance">
      <div className="mb-1.5 text-[10px] uppercase tracking-wider text-neutral-500">
        {"Faction balance · "}
        {new Intl.NumberFormat().format(balance.totalCharacters)}
        {" characters"}
      </div>
      <div className="flex items-center gap-2">
        <img src="/icons/faction/alliance.png" alt="Alliance" className="h-5 w-5 shrink-0" />
        <div className="flex h-1.5 flex-1 overflow-hidden rounded-full bg-neutral-800">
          <div data-testid="alliance-part" style={{ width: `${a}%`, backgroundColor: ALLIANCE_BLUE }} />
          <div data-testid="horde-part" style={{ width: `${100 - a}%`, backgroundColor: HORDE_RED }} />
        </div>
        <img src="/icons/faction/horde.png" alt="Horde" className="h-5 w-5 shrink-0" />
      </div>
      <div className="mt-1 flex justify-between font-mono text-xs">
        <span style={{ color: ALLIANCE_BLUE }} data-testid="alliance-share">
          {a}%
        </span>
        <span style={{ color: HORDE_RED }} data-testid="horde-share">
          {100 - a}%
        </span>
      </div>
    </div>
  );
}
