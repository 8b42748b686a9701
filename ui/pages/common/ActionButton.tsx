// A button that starts work: a press acts once, and the button keeps the keyboard focus while its
// work runs.
//
// WebKit drops the focus of a button that is switched off (`disabled`) onto the page's body, so
// a switched-off button that holds the focus would send it elsewhere, where a second press of the
// same key acts on a control the player never pressed. Instead, while its work runs the button
// stays focusable and says so (`aria-disabled`, `aria-busy`, drawn switched off by the `disabled:`
// styles), and presses on it do nothing; switched off for another reason while it holds the focus
// (a saved setting's Save, Pause once the run has stopped) it keeps the focus the same way until
// the player moves on. Only a button that holds no focus is really `disabled`.

import { useRef, useState, type ButtonHTMLAttributes, type MouseEvent, type Ref } from "react";

export interface ActionButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "onClick"> {
  /**
   * What a press does. A promise it returns is the button's work: the button is pending until it
   * settles. A submit button may leave it out (its form's submit handler does the work).
   */
  onPress?: () => unknown;
  /** Its work runs, also work that outlives the press's promise (a run kept in a store). */
  pending?: boolean;
  ref?: Ref<HTMLButtonElement>;
}

export function ActionButton({
  onPress,
  pending = false,
  disabled = false,
  type = "button",
  onFocus,
  onBlur,
  ref,
  children,
  ...rest
}: ActionButtonProps) {
  const [running, setRunning] = useState(false);
  // Read by a second press that comes before the first one's render.
  const runningNow = useRef(false);
  const [focused, setFocused] = useState(false);
  const busy = pending || running;
  const off = busy || disabled;

  const press = (e: MouseEvent<HTMLButtonElement>) => {
    // Also keeps a submit button from sending its form.
    if (off || runningNow.current) {
      e.preventDefault();
      return;
    }
    const work = onPress?.();
    if (!(work instanceof Promise)) return;
    runningNow.current = true;
    setRunning(true);
    // A failure the handler leaves unhandled still reaches the window's runtime-error listeners.
    void work.finally(() => {
      runningNow.current = false;
      setRunning(false);
    });
  };

  const keepsFocus = off && (busy || focused);
  return (
    <button
      {...rest}
      ref={ref}
      type={type}
      disabled={off && !keepsFocus}
      aria-disabled={keepsFocus || undefined}
      aria-busy={busy || undefined}
      onClick={press}
      onFocus={(e) => {
        setFocused(true);
        onFocus?.(e);
      }}
      onBlur={(e) => {
        setFocused(false);
        onBlur?.(e);
      }}
    >
      {children}
    </button>
  );
}
