import { fireEvent, render, screen } from "@testing-library/react";
import { StrictMode, useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { InstallSetupModal } from "../setup/InstallSetupModal";
import { NewsModal } from "../home/widgets/NewsModal";
import { PurchaseDialog } from "../shop/PurchaseDialog";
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
    // In a layer of its own, right in the body: the one part of the window that is not inert.
    const layer = overlay.parentElement!;
    expect(layer.parentElement).toBe(document.body);
    expect(layer.children).toHaveLength(1);
    expect(layer.hasAttribute("data-overlay-layer")).toBe(true);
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

/** A page with a button that opens a dialog (with a close action when `closable`); a second one can open on top. */
function PageWithDialog({ closable, onClose }: { closable: boolean; onClose?: () => void }) {
  const [open, setOpen] = useState(0);
  const close = () => {
    onClose?.();
    setOpen((n) => n - 1);
  };
  return (
    <div data-testid="page">
      <button type="button" onClick={() => setOpen(1)}>
        Open
      </button>
      {[1, 2].map(
        (n) =>
          open >= n && (
            <Overlay key={n} blur="sm" onClose={closable ? close : undefined}>
              <div className="fixed inset-0" data-testid={`layer-${n}`}>
                <div role="dialog" aria-modal="true">
                  <p>Text first</p>
                  <button type="button" onClick={() => setOpen(2)}>
                    More {n}
                  </button>
                  <button type="button" onClick={() => setOpen(n - 1)}>
                    Done {n}
                  </button>
                </div>
              </div>
            </Overlay>
          ),
      )}
    </div>
  );
}

const inert = (el: Element) => el.closest("[inert]") !== null;
const pageRoot = () => screen.getByTestId("page").parentElement!;

describe("Overlay and the keyboard", () => {
  it("takes the focus into its dialog with the page beneath inert, and gives both back on close", () => {
    // In strict mode, as the launcher mounts its pages: effects run twice.
    render(
      <StrictMode>
        <PageWithDialog closable={false} />
      </StrictMode>,
    );
    const opener = screen.getByText("Open");
    opener.focus();
    fireEvent.click(opener);
    expect(document.activeElement).toBe(screen.getByText("More 1"));
    expect(inert(opener)).toBe(true);
    expect(inert(screen.getByTestId("layer-1"))).toBe(false);

    // A second one on top: only the top one takes the keyboard.
    fireEvent.click(screen.getByText("More 1"));
    expect(document.activeElement).toBe(screen.getByText("More 2"));
    expect(inert(screen.getByTestId("layer-1"))).toBe(true);
    expect(inert(screen.getByTestId("layer-2"))).toBe(false);
    fireEvent.click(screen.getByText("Done 2"));
    expect(inert(screen.getByTestId("layer-1"))).toBe(false);
    expect(document.activeElement).toBe(screen.getByText("More 1"));

    fireEvent.click(screen.getByText("Done 1"));
    expect(document.activeElement).toBe(opener);
    expect([...document.body.children].filter((c) => c.hasAttribute("inert"))).toEqual([]);
    expect(pageRoot().hasAttribute("inert")).toBe(false);
  });

  it.each([
    ["with a close action closes the top one only", true, 1],
    ["without a close action stays", false, 0],
  ])("Escape on a dialog %s", (_n, closable, closes) => {
    const onClose = vi.fn();
    render(<PageWithDialog closable={closable} onClose={onClose} />);
    fireEvent.click(screen.getByText("Open"));
    fireEvent.click(screen.getByText("More 1"));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(closes);
    expect(screen.queryByTestId("layer-2") === null).toBe(closable);
    expect(screen.getByTestId("layer-1")).toBeTruthy();
  });

  const news = { id: 1, title: "Patch day", date: "2026-01-01", body: "<p>Hi</p>", pinned: false, tag: "News" };
  const item = { id: 7, name: "Mount", priceVp: 10, priceDp: 0, categoryId: 1, itemEntry: null };
  const hero = [{ id: 1, name: "Ayla", level: 85, className: "Mage" }];
  it.each([
    ["the news reader", (onClose: () => void) => <NewsModal entry={news} onClose={onClose} />],
    [
      "the purchase dialog",
      (onClose: () => void) => <PurchaseDialog item={item} characters={hero} onClose={onClose} onResult={() => {}} />,
    ],
    [
      "the first-run install dialog",
      (onClose: () => void) => <InstallSetupModal onPicked={() => {}} onClose={onClose} />,
    ],
  ])("%s takes the focus and closes on Escape", (_n, dialog) => {
    const onClose = vi.fn();
    render(dialog(onClose));
    const box = screen.getByRole("dialog");
    expect(box.contains(document.activeElement)).toBe(true);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
