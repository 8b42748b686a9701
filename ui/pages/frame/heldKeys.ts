// A key held down presses once: the repeats of Enter and Space that the system sends while the
// key is held act on nothing. Without this, a held Enter presses a button over and over, and the
// repeats land on whatever holds the focus by then.
//
// Typing is left alone: Space and Enter in a text area or an editable element, and Space in a
// text field, go on typing. Enter in a one-line field sends its form, so its repeats are held.

const TEXT_INPUTS = new Set(["text", "search", "email", "url", "tel", "password", "number"]);

/** Whether `key` types into `target` rather than pressing it. */
function types(target: EventTarget | null, key: string): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLTextAreaElement || target.isContentEditable) return true;
  return key === " " && target instanceof HTMLInputElement && TEXT_INPUTS.has(target.type);
}

export function installHeldKeyGuard(): void {
  window.addEventListener(
    "keydown",
    (event) => {
      if (!event.repeat || (event.key !== "Enter" && event.key !== " ")) return;
      if (types(event.target, event.key)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    },
    { capture: true },
  );
}
