// How a page test reads a control's state.

/**
 * A control that presses nothing now: switched off (`disabled`), or pending and keeping the focus
 * (`aria-disabled`).
 */
export const isOff = (el: Element): boolean =>
  (el as HTMLButtonElement).disabled === true || el.getAttribute("aria-disabled") === "true";
