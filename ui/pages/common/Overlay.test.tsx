import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { Overlay, type OverlayBlur } from "./Overlay";

const mark = () => document.documentElement.dataset.overlay;

function Page({ open }: { open: OverlayBlur[] }) {
  return (
    <div data-testid="page">
      {open.map((blur, i) => (
        <Overlay key={i} blur={blur}>
          <div className="fixed inset-0" data-testid={`overlay-${i}`} />
        </Overlay>
      ))}
    </div>
  );
}

describe("Overlay", () => {
  it("is drawn into the body, outside the page it covers", () => {
    const view = render(<Page open={["sm"]} />);
    const overlay = view.getByTestId("overlay-0");
    expect(overlay.parentElement).toBe(document.body);
    expect(view.getByTestId("page").contains(overlay)).toBe(false);
  });

  it("marks the root while one is open, with the strongest blur of those open", () => {
    expect(mark()).toBeUndefined();
    const view = render(<Page open={["sm"]} />);
    expect(mark()).toBe("sm");
    view.rerender(<Page open={["sm", "md"]} />);
    expect(mark()).toBe("md");
    view.rerender(<Page open={["sm"]} />);
    expect(mark()).toBe("sm");
    view.rerender(<Page open={[]} />);
    expect(mark()).toBeUndefined();
    view.rerender(<Page open={["md"]} />);
    view.unmount();
    expect(mark()).toBeUndefined();
  });
});
