import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { deferred } from "../../test/fakeBridge";
import { installHeldKeyGuard } from "../frame/heldKeys";
import { ActionButton } from "./ActionButton";

/** A press as the window delivers it: the click WebKit sends for a key comes after its keydown. */
const PRESSES: Record<string, (el: HTMLElement) => void> = {
  click: (el) => {
    fireEvent.pointerDown(el);
    el.focus();
    fireEvent.click(el, { detail: 1 });
  },
  Enter: (el) => {
    fireEvent.keyDown(el, { key: "Enter" });
    fireEvent.click(el, { detail: 0 });
  },
  Space: (el) => {
    fireEvent.keyDown(el, { key: " " });
    fireEvent.keyUp(el, { key: " " });
    fireEvent.click(el, { detail: 0 });
  },
};

/** What a control's attributes say to the player and to assistive technology. */
const stateOf = (el: Element) => ({
  disabled: (el as HTMLButtonElement).disabled,
  ariaDisabled: el.getAttribute("aria-disabled"),
  ariaBusy: el.getAttribute("aria-busy"),
  focused: document.activeElement === el,
});

const PENDING = { disabled: false, ariaDisabled: "true", ariaBusy: "true", focused: true };

describe.each(Object.keys(PRESSES))("a button that starts work, pressed by %s", (how) => {
  const press = PRESSES[how];

  it.each<[string, (work: ReturnType<typeof deferred<void>>) => React.ReactElement]>([
    [
      "its press's work still running",
      (work) => <ActionButton onPress={() => presses.record(work.promise)}>Go</ActionButton>,
    ],
    [
      "its work kept elsewhere still running",
      (work) => {
        function Page() {
          const [running, setRunning] = useState(false);
          return (
            <ActionButton
              pending={running}
              onPress={() => {
                setRunning(true);
                void presses.record(work.promise).then(() => setRunning(false));
              }}
            >
              Go
            </ActionButton>
          );
        }
        return <Page />;
      },
    ],
  ])("%s: keeps the focus, pending, and a second press does nothing", async (_row, draw) => {
    presses.count = 0;
    const work = deferred<void>();
    render(draw(work));
    const button = screen.getByText("Go");
    button.focus();
    press(button);
    // The second press comes before or after the first one's render.
    press(button);
    await act(async () => {});
    press(button);
    expect(presses.count).toBe(1);
    expect(stateOf(button)).toEqual(PENDING);
    await act(async () => work.resolve());
    expect(stateOf(button)).toEqual({ disabled: false, ariaDisabled: null, ariaBusy: null, focused: true });
    press(button);
    expect(presses.count).toBe(2);
  });

  it("switched off while it holds the focus keeps it, off, until the player moves on", async () => {
    const onPress = vi.fn();
    const view = render(
      <>
        <ActionButton onPress={onPress}>Save</ActionButton>
        <input aria-label="Field" />
      </>,
    );
    const button = screen.getByText("Save");
    button.focus();
    view.rerender(
      <>
        <ActionButton onPress={onPress} disabled>
          Save
        </ActionButton>
        <input aria-label="Field" />
      </>,
    );
    press(button);
    expect(onPress).not.toHaveBeenCalled();
    expect(stateOf(button)).toEqual({ disabled: false, ariaDisabled: "true", ariaBusy: null, focused: true });
    act(() => screen.getByLabelText("Field").focus());
    expect(stateOf(button)).toEqual({ disabled: true, ariaDisabled: null, ariaBusy: null, focused: false });
  });
});

const presses = {
  count: 0,
  record<T>(work: Promise<T>): Promise<T> {
    this.count++;
    return work;
  },
};

it("a pending submit button sends its form neither when pressed nor by Enter in a field", () => {
  const onSubmit = vi.fn((e: React.FormEvent) => e.preventDefault());
  render(
    <form onSubmit={onSubmit}>
      <input aria-label="Name" />
      <ActionButton type="submit" pending>
        Sign in
      </ActionButton>
    </form>,
  );
  fireEvent.click(screen.getByText("Sign in"));
  // Enter in a field presses the form's default button.
  fireEvent.click(screen.getByText("Sign in"), { detail: 0 });
  expect(onSubmit).not.toHaveBeenCalled();
  expect(stateOf(screen.getByText("Sign in"))).toMatchObject({ disabled: false, ariaBusy: "true" });
});

describe("a key held down presses once", () => {
  beforeAll(() => installHeldKeyGuard());

  it.each<[string, string, string, boolean]>([
    // [control, markup, key, whether the repeat still acts (types)]
    ["a button", "<button>Go</button>", "Enter", false],
    ["a button", "<button>Go</button>", " ", false],
    ["a link", '<a href="#there">Go</a>', "Enter", false],
    ["a checkbox", '<input type="checkbox">', " ", false],
    ["a tab", '<button role="tab">Go</button>', "Enter", false],
    ["a one-line field (its form's default button)", '<input type="text">', "Enter", false],
    ["a one-line field", '<input type="text">', " ", true],
    ["a text area", "<textarea></textarea>", "Enter", true],
    ["a text area", "<textarea></textarea>", " ", true],
  ])("%s, %j: only the first keydown acts", (_control, markup, key, types) => {
    document.body.innerHTML = markup;
    const control = document.body.firstElementChild as HTMLElement;
    control.focus();
    const seen = vi.fn();
    document.addEventListener("keydown", seen);
    try {
      expect(fireEvent.keyDown(control, { key })).toBe(true);
      // fireEvent answers whether the key's own action (a press, a line break) still happens.
      expect(fireEvent.keyDown(control, { key, repeat: true })).toBe(types);
      expect(fireEvent.keyDown(control, { key, repeat: true })).toBe(types);
      expect(seen).toHaveBeenCalledTimes(types ? 3 : 1);
    } finally {
      document.removeEventListener("keydown", seen);
      document.body.innerHTML = "";
    }
  });
});
