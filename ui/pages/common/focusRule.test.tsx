import { act, fireEvent, render, screen } from "@testing-library/react";
import { useRef, useState, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { notePageChange, useFocusRegion } from "./focusRule";
import { Overlay } from "./Overlay";

/** A region; `toNext`: it names the element marked `data-next` as where a press goes on. */
function Region({
  children,
  toNext,
  page,
  testId,
}: {
  children: ReactNode;
  toNext?: boolean;
  page?: boolean;
  testId?: string;
}) {
  const root = useRef<HTMLDivElement>(null);
  useFocusRegion(root, {
    page,
    next: toNext ? () => document.querySelector<HTMLElement>("[data-next]") : undefined,
  });
  return (
    <div ref={root} data-testid={testId}>
      {children}
    </div>
  );
}

interface Shown {
  /** The control the player pressed: shown, switched off, or gone. */
  used: "shown" | "off" | "gone";
  /** The control the region names to go on with is switched on. */
  nextOn: boolean;
}

/** A region with a field, the control in use, and the control to go on with (named, or its first). */
function Page({ used, nextOn, toNext = true }: Shown & { toNext?: boolean }) {
  return (
    <Region toNext={toNext}>
      <p>Some text</p>
      <button type="button" disabled>
        Off first
      </button>
      <input aria-label="Field" />
      {used !== "gone" && (
        <button type="button" disabled={used === "off"}>
          Used
        </button>
      )}
      <button type="button" data-next="" disabled={!nextOn}>
        Next
      </button>
    </Region>
  );
}

/** Lets the rule's queued checks run (they run as microtasks after a change of the page). */
const settled = () => act(async () => {});
const focused = () => document.activeElement;

/** The player's presses, as the window delivers them. */
const PRESSES: Record<string, (el: HTMLElement) => void> = {
  click: (el) => {
    fireEvent.pointerDown(el);
    fireEvent.mouseDown(el);
    el.focus();
    fireEvent.click(el, { detail: 1 });
  },
  Enter: (el) => {
    el.focus();
    fireEvent.keyDown(el, { key: "Enter" });
    fireEvent.click(el, { detail: 0 });
  },
  Space: (el) => {
    el.focus();
    fireEvent.keyDown(el, { key: " " });
    fireEvent.keyUp(el, { key: " " });
    fireEvent.click(el, { detail: 0 });
  },
};

let focusCalls: (FocusOptions | undefined)[];
let scrolls: Element[];
beforeEach(() => {
  focusCalls = [];
  scrolls = [];
  const focus = HTMLElement.prototype.focus;
  vi.spyOn(HTMLElement.prototype, "focus").mockImplementation(function (this: HTMLElement, options?: FocusOptions) {
    focusCalls.push(options);
    focus.call(this, options);
  });
  Element.prototype.scrollIntoView = function (this: Element) {
    scrolls.push(this);
  };
});
afterEach(() => {
  vi.restoreAllMocks();
  delete (Element.prototype as Partial<Element>).scrollIntoView;
});

describe.each(Object.keys(PRESSES))("a control pressed (%s)", (how) => {
  const press = PRESSES[how];

  it.each<[string, Partial<Shown> & { toNext?: boolean }, (Shown & { toNext?: boolean }) | null, string]>([
    ["removed by its work goes on to the named control", { used: "gone" }, null, "Next"],
    ["switched off by its work goes on to the named control", { used: "off" }, null, "Next"],
    [
      "switched off, the named control still off: the focus waits for it",
      { used: "off", nextOn: false },
      { used: "off", nextOn: true },
      "Next",
    ],
    [
      "removed, the named control still off: the focus waits for it",
      { used: "gone", nextOn: false },
      { used: "gone", nextOn: true },
      "Next",
    ],
    [
      "switched off and on again before the focus moved still goes on to the named control",
      { used: "off", nextOn: false },
      { used: "shown", nextOn: true },
      "Next",
    ],
    [
      "removed, in a region that names nothing: its first usable control",
      { used: "gone", toNext: false },
      null,
      "Field",
    ],
    [
      "switched off, in a region that names nothing: back on it once it is on again",
      { used: "off", toNext: false },
      { used: "shown", nextOn: true, toNext: false },
      "Used",
    ],
  ])("%s", async (_row, change, later, expected) => {
    const toNext = change.toNext ?? true;
    const view = render(<Page used="shown" nextOn toNext={toNext} />);
    press(screen.getByText("Used"));
    view.rerender(<Page used="shown" nextOn toNext={toNext} {...change} />);
    await settled();
    if (later) {
      // Waiting: on nothing, or still on the control switched off (as WebKit may leave it).
      const waiting = focused();
      expect(waiting === document.body || waiting?.matches(":disabled")).toBe(true);
      view.rerender(<Page {...later} />);
      await settled();
    }
    const target = expected === "Field" ? screen.getByLabelText("Field") : screen.getByText(expected);
    expect(focused()).toBe(target);
    if (expected !== "Used") {
      // Moved without scrolling the page; brought into view for a keyboard player only.
      expect(focusCalls.at(-1)).toMatchObject({ preventScroll: true });
      expect(scrolls.includes(target)).toBe(how !== "click");
    }
  });

  it.each<[string, () => Element]>([
    [
      "clicked text",
      () => {
        fireEvent.pointerDown(screen.getByText("Some text"));
        (document.activeElement as HTMLElement).blur();
        return document.body;
      },
    ],
    [
      "selected text with the keyboard",
      () => {
        fireEvent.keyDown(document.body, { key: "ArrowRight", shiftKey: true });
        return document.body;
      },
    ],
    [
      "clicked into a field",
      () => {
        const field = screen.getByLabelText("Field");
        fireEvent.pointerDown(field);
        field.focus();
        return field;
      },
    ],
    [
      "typed in a field",
      () => {
        const field = screen.getByLabelText("Field");
        field.focus();
        fireEvent.keyDown(field, { key: "a" });
        fireEvent.change(field, { target: { value: "a" } });
        return field;
      },
    ],
    [
      "turned the wheel",
      () => {
        fireEvent.wheel(document.body, { deltaY: 400 });
        return document.body;
      },
    ],
  ])("and then the player %s: nothing moves when the work ends", async (_row, act_) => {
    const view = render(<Page used="shown" nextOn={false} />);
    press(screen.getByText("Used"));
    view.rerender(<Page used="gone" nextOn={false} />);
    await settled();
    const left = act_();
    view.rerender(<Page used="gone" nextOn />);
    await settled();
    expect(focused()).toBe(left);
  });
});

describe("changes the player did not cause", () => {
  it("a focused control switched off keeps the focus where it is", async () => {
    const view = render(<Page used="shown" nextOn />);
    screen.getByText("Used").focus();
    view.rerender(<Page used="off" nextOn />);
    await settled();
    expect(focused()).not.toBe(screen.getByText("Next"));
    expect(focused()).not.toBe(screen.getByLabelText("Field"));
  });

  it("a focused control removed hands the focus, without scrolling, to the region's own control", async () => {
    const view = render(<Page used="shown" nextOn />);
    screen.getByText("Used").focus();
    view.rerender(<Page used="gone" nextOn />);
    await settled();
    expect(focused()).toBe(screen.getByLabelText("Field"));
    expect(focusCalls.at(-1)).toMatchObject({ preventScroll: true });
    expect(scrolls).toEqual([]);
  });

  it("a focused control drawn anew keeps the focus on its entry's new element", async () => {
    function Entries({ generation }: { generation: number }) {
      return (
        <Region>
          {[1, 2].map((id) => (
            <div key={`${id}-${generation}`} data-testid={`entry-${id}`}>
              <button type="button" data-testid="entry-action">
                Act {id}
              </button>
            </div>
          ))}
        </Region>
      );
    }
    const view = render(<Entries generation={0} />);
    const before = screen.getByText("Act 2");
    before.focus();
    view.rerender(<Entries generation={1} />);
    await settled();
    const after = screen.getByText("Act 2");
    expect(after).not.toBe(before);
    expect(focused()).toBe(after);
    expect(focusCalls.at(-1)).toMatchObject({ preventScroll: true });

    // Taken off it by the player (a click on the background), the focus stays off through a redraw.
    fireEvent.pointerDown(document.body);
    after.blur();
    view.rerender(<Entries generation={2} />);
    await settled();
    expect(focused()).toBe(document.body);
  });
});

describe("entries told apart by the keys the page declares, never by their looks", () => {
  interface Rows {
    ids: string[];
    /** Each row carries its key in `data-entry`. */
    keyed: boolean;
    /** Every row drawn anew (a refresh). */
    generation?: number;
    /** The row that shows a Revert (an edit not saved yet). */
    revert?: string;
  }

  /** Rows that look alike: the same test id, the same buttons; before them the region's own control. */
  function List({ ids, keyed, generation = 0, revert }: Rows) {
    return (
      <Region>
        <input aria-label="Search" />
        <ul>
          {ids.map((id) => (
            <li key={`${id}-${generation}`} data-testid="row" data-entry={keyed ? id : undefined}>
              <input aria-label="Edit" data-row={id} />
              {revert === id && (
                <button type="button" data-row={id}>
                  Revert
                </button>
              )}
              <button type="button" data-row={id}>
                Remove
              </button>
            </li>
          ))}
        </ul>
      </Region>
    );
  }

  const control = (row: string, name: string) =>
    [...document.querySelectorAll<HTMLElement>(`[data-row="${row}"]`)].find(
      (el) => el.getAttribute("aria-label") === name || el.textContent === name,
    )!;

  it.each<[string, { from: Rows; to: Rows; hold: [string, string]; press?: keyof typeof PRESSES }, string]>([
    [
      "two rows alike, the pressed one removed: not the other row's button",
      {
        from: { ids: ["a", "b"], keyed: false },
        to: { ids: ["a"], keyed: false },
        hold: ["b", "Remove"],
        press: "Enter",
      },
      "Search",
    ],
    [
      "two keyed rows, the pressed one removed: the region's own control",
      {
        from: { ids: ["a", "b"], keyed: true },
        to: { ids: ["a"], keyed: true },
        hold: ["b", "Remove"],
        press: "click",
      },
      "Search",
    ],
    [
      "keyed rows drawn anew: the same entry's new button",
      {
        from: { ids: ["a", "b", "c"], keyed: true },
        to: { ids: ["a", "b", "c"], keyed: true, generation: 1 },
        hold: ["b", "Remove"],
      },
      "b Remove",
    ],
    [
      "rows alike drawn anew: no guess among them",
      {
        from: { ids: ["a", "b"], keyed: false },
        to: { ids: ["a", "b"], keyed: false, generation: 1 },
        hold: ["b", "Remove"],
      },
      "Search",
    ],
    [
      "a keyed row's Revert gone (its edit saved): the same entry's remaining control",
      {
        from: { ids: ["a", "b"], keyed: true, revert: "b" },
        to: { ids: ["a", "b"], keyed: true },
        hold: ["b", "Revert"],
      },
      "b Edit",
    ],
  ])("%s", async (_row, { from, to, hold, press }, expected) => {
    const view = render(<List {...from} />);
    const holder = control(...hold);
    if (press) PRESSES[press](holder);
    else holder.focus();
    view.rerender(<List {...to} />);
    await settled();
    const [row, name] = expected.includes(" ") ? expected.split(" ") : [null, expected];
    const target = row === null ? screen.getByLabelText(name) : control(row, name);
    expect(target).not.toBe(holder);
    expect(focused()).toBe(target);
  });
});

describe("a page change", () => {
  /**
   * A header with a link, and the page region: page a (a link to b and a button) or page b (its
   * heading, and the control it declares when `declares`).
   */
  function Frame({ page, declares }: { page: "a" | "b"; declares: boolean }) {
    const root = useRef<HTMLDivElement>(null);
    useFocusRegion(root, {
      page: true,
      first: declares ? () => document.querySelector<HTMLElement>("[data-first]") : undefined,
    });
    return (
      <>
        <nav>
          <a href="#b" aria-current={page === "b" ? "page" : undefined}>
            To b
          </a>
        </nav>
        <div ref={root}>
          {page === "a" ? (
            <button type="button">Sign in</button>
          ) : (
            <>
              <h1>Page b</h1>
              {declares && (
                <button type="button" data-first="">
                  Play
                </button>
              )}
            </>
          )}
        </div>
      </>
    );
  }

  it.each<[string, string | null, boolean, string | null]>([
    ["after a click on a link: the new page's heading, not the link", "To b", false, "Page b"],
    ["after Enter on a link: the new page's heading", "To b", false, "Page b"],
    ["after a press of a control that went with the old page: the page's declared control", "Sign in", true, "Play"],
    ["that the player did not cause: nothing moves", null, true, null],
  ])("%s", async (row, pressed, declares, expected) => {
    const view = render(<Frame page="a" declares={declares} />);
    if (pressed) PRESSES[row.includes("Enter") ? "Enter" : "click"](screen.getByText(pressed));
    const before = focused();
    view.rerender(<Frame page="b" declares={declares} />);
    act(() => notePageChange());
    await settled();
    if (expected === null) {
      expect(focused()).toBe(before);
      return;
    }
    const target = screen.getByText(expected);
    expect(focused()).toBe(target);
    if (target.tagName !== "H1") return;
    // A heading is reachable by script only while it holds the focus.
    expect(target.getAttribute("tabindex")).toBe("-1");
    screen.getByText("To b").focus();
    expect(target.hasAttribute("tabindex")).toBe(false);
  });
});

describe("a dialog closing", () => {
  type Opener = "kept" | "drawn anew" | "gone" | "off";
  /** Undoes the change to the opener, as the page's own work would (no press of the player's). */
  let restore = () => {};
  /** A page whose opener opens a dialog; while it is open the opener is changed as `then` says. */
  function DialogPage({ then }: { then: Opener }) {
    const [open, setOpen] = useState(false);
    const [changed, setChanged] = useState(false);
    restore = () => setChanged(false);
    const state = changed ? then : "kept";
    const root = useRef<HTMLDivElement>(null);
    useFocusRegion(root, { page: true, first: () => document.querySelector<HTMLElement>("[data-first]") });
    return (
      <div ref={root}>
        <button type="button" data-first="">
          Declared
        </button>
        {state !== "gone" && (
          <div key={state === "drawn anew" ? "again" : "first"} data-testid="entry-7">
            <button type="button" data-testid="opener" disabled={state === "off"} onClick={() => setOpen(true)}>
              Open
            </button>
          </div>
        )}
        {open && (
          <Overlay blur="sm" onClose={() => setOpen(false)}>
            <div role="dialog">
              <button type="button" onClick={() => setChanged(true)}>
                Change
              </button>
            </div>
          </Overlay>
        )}
      </div>
    );
  }

  it.each<[Opener, string]>([
    ["kept", "opener"],
    ["drawn anew", "opener"],
    ["gone", "Declared"],
  ])("gives the focus back: opener %s → %s", async (then, expected) => {
    render(<DialogPage then={then} />);
    const opener = screen.getByTestId("opener");
    PRESSES.click(opener);
    expect(screen.getByRole("dialog").contains(focused())).toBe(true);
    PRESSES.click(screen.getByText("Change"));
    fireEvent.keyDown(focused()!, { key: "Escape" });
    await settled();
    const target = expected === "opener" ? screen.getByTestId("opener") : screen.getByText(expected);
    expect(focused()).toBe(target);
    expect(target === opener).toBe(then === "kept");
  });

  it("hands the focus to an opener switched off once it is on again", async () => {
    render(<DialogPage then="off" />);
    PRESSES.click(screen.getByTestId("opener"));
    PRESSES.click(screen.getByText("Change"));
    fireEvent.keyDown(focused()!, { key: "Escape" });
    await settled();
    expect(focused()).not.toBe(screen.getByTestId("opener"));
    act(() => restore());
    await settled();
    expect(focused()).toBe(screen.getByTestId("opener"));
  });
});

describe("regions", () => {
  it("lets the innermost region that held the pressed control decide", async () => {
    function Nested({ inner }: { inner: boolean }) {
      return (
        <Region toNext testId="outer">
          <button type="button" data-next="">
            Outer next
          </button>
          <Region testId="inner">
            {inner && <button type="button">Inner used</button>}
            <button type="button">Inner first</button>
          </Region>
        </Region>
      );
    }
    const view = render(<Nested inner />);
    PRESSES.click(screen.getByText("Inner used"));
    view.rerender(<Nested inner={false} />);
    await settled();
    expect(focused()).toBe(screen.getByText("Inner first"));
  });

  it("a control pressed outside every region, or in a region gone with it, goes to the page's control", async () => {
    function Loose({ loose, region }: { loose: boolean; region: boolean }) {
      return (
        <>
          {loose && <button type="button">Loose</button>}
          <Region page>
            <h1>Page</h1>
            {region && (
              <Region>
                <button type="button">In a notice</button>
              </Region>
            )}
          </Region>
        </>
      );
    }
    const view = render(<Loose loose region />);
    PRESSES.Enter(screen.getByText("Loose"));
    view.rerender(<Loose loose={false} region />);
    await settled();
    expect(focused()).toBe(screen.getByText("Page"));

    PRESSES.click(screen.getByText("In a notice"));
    view.rerender(<Loose loose={false} region={false} />);
    await settled();
    expect(focused()).toBe(screen.getByText("Page"));
  });
});
