// Where an item tooltip stands: right of its anchor, moved to the anchor's left side when it would
// pass the right edge, lifted when it would pass the bottom, never closer than 12 px to the top or
// left edge.

export interface AnchorRect {
  left: number;
  top: number;
  right: number;
}

export interface BoxSize {
  width: number;
  height: number;
}

const GAP = 10;
const MARGIN = 12;

export function placeTooltip(
  a: AnchorRect,
  b: BoxSize,
  viewportWidth: number,
  viewportHeight: number,
): { left: number; top: number } {
  let left = a.right + GAP;
  let top = a.top;
  if (left + b.width > viewportWidth - MARGIN) left = a.left - b.width - GAP;
  if (top + b.height > viewportHeight - MARGIN) top = viewportHeight - b.height - MARGIN;
  if (top < MARGIN) top = MARGIN;
  if (left < MARGIN) left = MARGIN;
  return { left, top };
}

/** Where the box waits, off screen, until it has been laid out. */
export const OFF_SCREEN = { left: -9999, top: -9999 };
