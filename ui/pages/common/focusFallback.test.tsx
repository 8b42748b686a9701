import { act, fireEvent, render, screen } from "@testing-library/react";
import { useRef, useState, type ReactNode } from "react";
import { describe, expect, it } from "vitest";
import { returnFocus, useFocusFallback } from "./focusFallback";

function Region({ children, toNext, testId }: { children: ReactNode; toNext?: boolean; testId?: string }) {
  const root = useRef<HTMLDivElement>(null);
  useFocusFallback(root, toNext ? () => document.querySelector<HTMLElement>("[data-next]") : undefined);
  return (
    <div ref={root} data-testid={testId}>
      {children}
    </div>
  );
}

interface Shown {
  /** The control that holds the focus: shown, switched off, or gone. */
  used: "shown" | "off" | "gone";
  /** The control the region names to go on with is switched on. */
  nextOn: boolean;
}

/** A region with a field, the control in use, and the control to go on with (named, or its first). */
function Page({ used, nextOn, toNext = true }: Shown & { toNext?: boolean }) {
  return (
    <Region toNext={toNext}>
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

/** Lets the watcher's queued checks run (they run as microtasks after a change of the page). */
const settled = () => act(async () => {});
const focused = () => document.activeElement;

describe("focus fallback", () => {
  it.each<[string, Partial<Shown>, Shown | null, string]>([
    ["a control removed goes on to the named control", { used: "gone" }, null, "Next"],
    ["a control switched off goes on to the named control", { used: "off" }, null, "Next"],
    [
      "the named control still off: the focus waits for it",
      { used: "off", nextOn: false },
      { used: "off", nextOn: true },
      "Next",
    ],
    [
      "a control removed, the named control still off: the focus waits for it",
      { used: "gone", nextOn: false },
      { used: "gone", nextOn: true },
      "Next",
    ],
    [
      "a control switched off and on again before the focus moved still goes on to the named control",
      { used: "off", nextOn: false },
      { used: "shown", nextOn: true },
      "Next",
    ],
  ])("%s", async (_row, change, later, expected) => {
    const view = render(<Page used="shown" nextOn />);
    screen.getByText("Used").focus();
    view.rerender(<Page used="shown" nextOn {...change} />);
    await settled();
    if (later) {
      expect(focused()?.textContent).not.toBe(expected);
      view.rerender(<Page {...later} />);
      await settled();
    }
    expect(focused()).toBe(screen.getByText(expected));
  });

  it("without a named control goes on to the region's first usable control", async () => {
    const view = render(<Page used="shown" nextOn toNext={false} />);
    screen.getByText("Used").focus();
    view.rerender(<Page used="gone" nextOn toNext={false} />);
    await settled();
    expect(focused()).toBe(screen.getByLabelText("Field"));
  });

  it("without a named control gives the focus back to a control switched off once it is on again", async () => {
    const view = render(<Page used="shown" nextOn toNext={false} />);
    screen.getByText("Used").focus();
    view.rerender(<Page used="off" nextOn toNext={false} />);
    await settled();
    expect(focused()).not.toBe(screen.getByLabelText("Field"));
    view.rerender(<Page used="shown" nextOn toNext={false} />);
    await settled();
    expect(focused()).toBe(screen.getByText("Used"));
  });

  /** Focuses the control in use and takes it away: the focus then goes on to the named control. */
  async function fallsOnToNext(view: ReturnType<typeof render>) {
    view.rerender(<Page used="shown" nextOn />);
    screen.getByText("Used").focus();
    view.rerender(<Page used="gone" nextOn />);
    await settled();
    expect(focused()).toBe(screen.getByText("Next"));
  }

  it("never takes the focus from a field the player moved to while it waited", async () => {
    const view = render(<Page used="shown" nextOn={false} />);
    screen.getByText("Used").focus();
    view.rerender(<Page used="gone" nextOn={false} />);
    await settled();
    const field = screen.getByLabelText("Field");
    field.focus();
    fireEvent.change(field, { target: { value: "typing" } });
    view.rerender(<Page used="gone" nextOn />);
    await settled();
    expect(focused()).toBe(field);
    await fallsOnToNext(view);
  });

  it("leaves the focus alone when the player took it off a control that is still there", async () => {
    const view = render(<Page used="shown" nextOn={false} />);
    const used = screen.getByText("Used");
    used.focus();
    used.blur();
    await settled();
    view.rerender(<Page used="shown" nextOn />);
    await settled();
    expect(focused()).toBe(document.body);
    await fallsOnToNext(view);
  });

  it("lets the innermost region that held the control decide", async () => {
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
    screen.getByText("Inner used").focus();
    view.rerender(<Nested inner={false} />);
    await settled();
    expect(focused()).toBe(screen.getByText("Inner first"));
  });

  it("moves nothing for a control outside every region, nor once its region has gone", async () => {
    function Loose({ loose, used, region }: { loose: boolean; used: boolean; region: boolean }) {
      return (
        <>
          {loose && <button type="button">Loose</button>}
          {region && (
            <Region toNext>
              <button type="button" data-next="">
                Next
              </button>
              {used && <button type="button">Region used</button>}
            </Region>
          )}
        </>
      );
    }
    const view = render(<Loose loose used region />);
    screen.getByText("Loose").focus();
    view.rerender(<Loose loose={false} used region />);
    await settled();
    expect(focused()).toBe(document.body);

    screen.getByText("Region used").focus();
    view.rerender(<Loose loose={false} used={false} region />);
    await settled();
    expect(focused()).toBe(screen.getByText("Next"));

    view.rerender(<Loose loose={false} used region />);
    screen.getByText("Region used").focus();
    view.rerender(<Loose loose={false} used={false} region={false} />);
    await settled();
    expect(focused()).toBe(document.body);
  });

  it("hands the focus given back to a switched-off control to its region's named control", async () => {
    function Opener() {
      const [nextOn, setNextOn] = useState(false);
      return (
        <Region toNext>
          <button type="button" disabled>
            Opener
          </button>
          <button type="button" data-next="" disabled={!nextOn} onClick={() => undefined}>
            Next
          </button>
          <button type="button" onClick={() => setNextOn(true)}>
            Switch on
          </button>
        </Region>
      );
    }
    render(<Opener />);
    act(() => returnFocus(screen.getByText("Opener")));
    await settled();
    expect(focused()).toBe(document.body);
    act(() => screen.getByText("Switch on").click());
    await settled();
    expect(focused()).toBe(screen.getByText("Next"));
  });
});
