import { act, fireEvent, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { useLocaleStore } from "../../stores/locale";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { renderPage } from "../../test/render";
import CharactersPage from "./CharactersPage";
import { groupByRealm, sortByLastPlayed, summaryPlural } from "./characterList";

let bridge: FakeBridge;

const ch = (name: string, realm: string, lastPlayed: string, extra: Record<string, unknown> = {}) => ({
  id: name,
  name,
  level: 85,
  race: "Night Elf",
  className: "Druid",
  gender: "Male",
  faction: "Alliance",
  guild: "",
  online: false,
  realm,
  lastPlayed,
  ...extra,
});

function answerCharacters(reply: unknown) {
  bridge.handle("cms_fetch", (args) =>
    args.path === "/launcher_api/account/characters" ? (reply as never) : Promise.reject(`unexpected ${args.path}`),
  );
}

async function renderCharacters() {
  renderPage(<CharactersPage />, "/characters");
  await act(async () => {});
}

beforeEach(() => {
  bridge = installFakeBridge();
});

describe("character ordering", () => {
  it("realm of the most recent character first, newest first inside a realm", () => {
    const sorted = sortByLastPlayed([
      ch("a1", "A", "2024-05-02"),
      ch("b1", "B", "2024-05-03"),
      ch("a2", "A", "2024-05-01"),
    ]);
    expect(groupByRealm(sorted).map((g) => [g.realm, g.characters.map((c) => c.name)])).toEqual([
      ["B", ["b1"]],
      ["A", ["a1", "a2"]],
    ]);
  });

  it("sorting copies the list", () => {
    const list = [ch("x", "A", "2024-01-01"), ch("y", "A", "2024-02-01")];
    sortByLastPlayed(list);
    expect(list.map((c) => c.name)).toEqual(["x", "y"]);
  });

  it.each([
    [1, ""],
    [0, "s"],
    [3, "s"],
  ])("%i character(s) take the ending %j", (n, ending) => {
    expect(summaryPlural(n)).toBe(ending);
  });
});

describe("CharactersPage", () => {
  it("shows realms in order with their cards and the summary", async () => {
    answerCharacters({
      characters: [ch("Alden", "A", "2024-05-02"), ch("Brisk", "B", "2024-05-03"), ch("Cora", "A", "2024-05-01")],
    });
    await renderCharacters();
    expect(screen.getByTestId("characters-summary").textContent).toBe("3 characters · click to open armory");
    const sections = screen.getAllByTestId("realm-section");
    expect(sections.map((s) => s.querySelector("h2")?.textContent)).toEqual(["B", "A"]);
    expect(
      within(sections[1])
        .getAllByTestId("card-name")
        .map((n) => n.textContent),
    ).toEqual(["Alden", "Cora"]);
  });

  it.each([
    ["en", 1, "1 character · click to open armory"],
    ["en", 3, "3 characters · click to open armory"],
    ["de", 1, "1 Charakter · klicken zum Öffnen des Armory"],
    ["de", 3, "3 Charakters · klicken zum Öffnen des Armory"],
  ])("summary in %s for %i", async (locale, n, text) => {
    useLocaleStore.setState({ locale });
    answerCharacters({ characters: Array.from({ length: n }, (_, i) => ch(`C${i}`, "R", `2024-01-0${i + 1}`)) });
    await renderCharacters();
    expect(screen.getByTestId("characters-summary").textContent).toBe(text);
  });

  it("a card: portrait by gender text, class colour, line, guild, online, faction", async () => {
    answerCharacters({
      characters: [
        ch("Mira Dawn", "A", "2024-05-02", {
          race: "Blood Elf",
          className: "Death Knight",
          gender: "Female",
          faction: "Horde",
          guild: "Ashen Oath",
          online: true,
        }),
        ch("Tobin", "A", "2024-05-01", { race: "Race 99", gender: "female" }),
      ],
    });
    await renderCharacters();
    const mira = screen.getByTestId("character-card-Mira Dawn");
    expect(mira.getAttribute("href")).toBe("/armory/Mira%20Dawn");
    expect(within(mira).getByTestId("card-portrait").getAttribute("src")).toBe("/icons/race/bloodelf-female.webp");
    expect(within(mira).getByTestId("card-class").getAttribute("src")).toBe("/icons/class/death%20knight.png");
    expect((within(mira).getByTestId("card-name") as HTMLElement).style.color).toBe("rgb(196, 30, 58)");
    expect(within(mira).getByTestId("card-line").textContent).toBe("Blood Elf Death Knight · Lv85");
    expect(within(mira).getByTestId("card-faction").getAttribute("src")).toBe("/icons/faction/horde.png");
    expect(within(mira).getByTestId("card-faction").getAttribute("title")).toBe("Horde");
    expect(mira.textContent).toContain("<Ashen Oath>");
    expect(mira.textContent).toContain("Online");
    const tobin = screen.getByTestId("character-card-Tobin");
    expect(within(tobin).queryByTestId("card-portrait")).toBeNull();
    expect(tobin.textContent).not.toContain("<");
    expect(tobin.textContent).not.toContain("Online");
  });

  it.each([
    ["Female", "/icons/race/draenei-female.webp"],
    ["female", "/icons/race/draenei-male.webp"],
    ["Male", "/icons/race/draenei-male.webp"],
    ["", "/icons/race/draenei-male.webp"],
    [undefined, "/icons/race/draenei-male.webp"],
  ])("a card with the gender text %j shows %s", async (gender, portrait) => {
    answerCharacters({ characters: [ch("Velen", "A", "2024-05-02", { race: "Draenei", gender })] });
    await renderCharacters();
    expect(screen.getByTestId("card-portrait").getAttribute("src")).toBe(portrait);
  });

  it.each([
    ["left out", undefined],
    ["sent as a record", { en: "Ayla" }],
    ["empty", ""],
  ])("a character whose name is %s is shown but opens nothing", async (_n, name) => {
    answerCharacters({ characters: [ch("Alden", "A", "2024-05-02"), ch("x", "A", "2024-05-01", { name })] });
    await renderCharacters();
    const cards = screen.getAllByTestId("card-line").map((line) => line.closest("[data-testid^=character-card]")!);
    expect(cards.map((card) => card.getAttribute("href"))).toEqual(["/armory/Alden", null]);
    expect(cards[1].textContent).toContain("Night Elf Druid · Lv85");
    expect(document.body.textContent).not.toContain("undefined");
  });

  it("a portrait that fails switches once to the race badge", async () => {
    answerCharacters({ characters: [ch("Alden", "A", "2024-05-02")] });
    await renderCharacters();
    const img = screen.getByTestId("card-portrait");
    expect(img.getAttribute("src")).toBe("/icons/race/nightelf-male.webp");
    fireEvent.error(img);
    expect(screen.getByTestId("card-portrait").getAttribute("src")).toBe("/races/nightelf.svg");
    fireEvent.error(screen.getByTestId("card-portrait"));
    expect(screen.getByTestId("card-portrait").getAttribute("src")).toBe("/races/nightelf.svg");
  });

  it("a failure shows its text in place of the list", async () => {
    bridge.handle("cms_fetch", () => Promise.reject("CMS returned 500: boom"));
    await renderCharacters();
    expect(screen.getByTestId("characters-error").textContent).toBe("CMS returned 500: boom");
    expect(screen.queryByTestId("realm-section")).toBeNull();
  });

  it("an empty list says so", async () => {
    answerCharacters({ characters: [] });
    await renderCharacters();
    expect(screen.getByText("No characters on this account yet.")).toBeTruthy();
  });
});
