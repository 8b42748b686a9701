import type { ReactNode } from "react";

/** The armory's section heading: small bold gold capitals, centred, widely spaced. */
export function SectionHeading({ children }: { children: ReactNode }) {
  return (
    <h3 className="mb-3 text-center text-xs font-bold uppercase tracking-[0.25em]" style={{ color: "#d4a017" }}>
      {children}
    </h3>
  );
}
