import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useLocaleStore } from "../../stores/locale";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { InstallSetupModal } from "./InstallSetupModal";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

function show() {
  const onPicked = vi.fn();
  const onClose = vi.fn();
  render(<InstallSetupModal onPicked={onPicked} onClose={onClose} />);
  return { onPicked, onClose };
}

describe("InstallSetupModal", () => {
  it("offers the two choices with their symbols, hidden from screen readers", () => {
    show();
    const icons = screen.getAllByTestId("choice-icon");
    expect(icons.map((i) => i.textContent)).toEqual(["📁", "⬇️"]);
    expect(icons.every((i) => i.getAttribute("aria-hidden") === "true")).toBe(true);
    expect(icons[0].closest("button")!.textContent).toContain("I already have WoW");
    expect(icons[1].closest("button")!.textContent).toContain("Install WoW for me");
  });

  it("hands back an acceptable existing folder", async () => {
    bridge.answerDialogs("/srv/games/wow");
    const { onPicked } = show();
    await act(async () => fireEvent.click(screen.getByText("I already have WoW")));
    expect(bridge.dialogCalls[0].options).toMatchObject({
      directory: true,
      multiple: false,
      title: "Pick your existing WoW folder (must contain Wow.exe and Data/)",
    });
    expect(onPicked).toHaveBeenCalledWith("/srv/games/wow");
  });

  it("refuses a bad folder with its reason and picks again", async () => {
    bridge.answerDialogs("C:\\Users\\A\\Downloads\\WoW", "D:\\Games\\Brisvale");
    const { onPicked } = show();
    await act(async () => fireEvent.click(screen.getByText("Install WoW for me")));
    expect(bridge.dialogCalls[0].options?.title).toBe(
      "Pick where to install WoW (~19 GB, must be a permanent location)",
    );
    expect(screen.getByText("Pick a permanent folder for the install.")).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toContain("Downloads is a temporary folder");
    expect(onPicked).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(screen.getByText("Pick another folder")));
    expect(onPicked).toHaveBeenCalledWith("D:\\Games\\Brisvale");
  });

  it("shows the reason in German", async () => {
    useLocaleStore.setState({ locale: "de" });
    bridge.answerDialogs("D:\\");
    show();
    await act(async () => fireEvent.click(screen.getByText("WoW für mich installieren")));
    expect(screen.getByRole("alert").textContent).toContain("Laufwerks-Stammverzeichnis");
  });

  it("keeps the step and shows no error when the dialog gives no path", async () => {
    bridge.answerDialogs("/home/a/Desktop/wow", "");
    const { onPicked } = show();
    await act(async () => fireEvent.click(screen.getByText("I already have WoW")));
    expect(screen.getByRole("alert")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText("Pick another folder")));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText("Pick a folder that already contains Wow.exe and Data/.")).toBeTruthy();
    expect(onPicked).not.toHaveBeenCalled();
  });

  it("Back returns to the welcome step with the error cleared", async () => {
    bridge.answerDialogs("/home/a/Desktop/wow");
    show();
    await act(async () => fireEvent.click(screen.getByText("I already have WoW")));
    await act(async () => fireEvent.click(screen.getByText("Back")));
    expect(screen.getByText("Welcome to Brisvale")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("Cancel and the overlay close it on every step; clicks inside the panel do not", async () => {
    const { onClose } = show();
    fireEvent.click(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText("Cancel"));
    fireEvent.click(screen.getByTestId("install-setup-overlay"));
    await act(async () => fireEvent.click(screen.getByText("I already have WoW")));
    fireEvent.click(screen.getByText("Cancel"));
    fireEvent.click(screen.getByTestId("install-setup-overlay"));
    expect(onClose).toHaveBeenCalledTimes(4);
  });

  it("hands the focus to the new step's first control when a step's control goes", async () => {
    bridge.answerDialogs(null);
    show();
    const have = screen.getByText("I already have WoW").closest("button")!;
    expect(document.activeElement).toBe(have);
    await act(async () => fireEvent.click(have));
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Pick another folder" }));
    screen.getByRole("button", { name: "Back" }).focus();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Back" })));
    expect(document.activeElement).toBe(screen.getByText("I already have WoW").closest("button"));
  });
});
