// Quality colours of the transmog page: the ring round an item's icon and its name.

const RINGS: Record<number, string> = {
  0: "oklch(55.6% 0 0)",
  1: "oklch(87% 0 0)",
  2: "oklch(76.5% 0.177 163.223)",
  3: "oklch(74.6% 0.16 232.661)",
  4: "oklch(74% 0.238 322.16)",
  5: "oklch(75% 0.183 55.934)",
  6: "oklch(63.7% 0.237 25.331)",
  7: "oklch(87.9% 0.169 91.605)",
};

const NAMES: Record<number, string> = {
  0: "oklch(70.8% 0 0)",
  1: "oklch(92.2% 0 0)",
  2: RINGS[2],
  3: RINGS[3],
  4: RINGS[4],
  5: RINGS[5],
  6: RINGS[6],
  7: RINGS[7],
};

const OTHER_RING = "oklch(37.1% 0 0)";

export function qualityRingColor(quality: unknown): string {
  return typeof quality === "number" && Object.prototype.hasOwnProperty.call(RINGS, quality)
    ? RINGS[quality]
    : OTHER_RING;
}

/** The name colour of a quality; none (the surrounding colour) outside 0 to 7. */
export function qualityNameColor(quality: unknown): string | undefined {
  return typeof quality === "number" && Object.prototype.hasOwnProperty.call(NAMES, quality)
    ? NAMES[quality]
    : undefined;
}
