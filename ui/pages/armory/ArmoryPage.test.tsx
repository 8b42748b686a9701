import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { MemoryRouter, Route, Routes, useNavigate } from "react-router-dom";
import { itemTooltipCache } from "../../game/itemTooltipCache";
import { deferred, installFakeBridge, type Deferred, type FakeBridge } from "../../test/fakeBridge";
import { LocationProbe } from "../../test/render";
import ArmoryPage from "./ArmoryPage";
import { searchTarget } from "./ArmorySearchBox";

let bridge: FakeBridge;
let routes: Record<string, () => unknown>;

const profile = (over: Record<string, unknown> = {}) => ({
  character: {
    name: "Thalia",
    level: 85,
    race: 4,
    class: 11,
    gender: 1,
    online: true,
    honorPoints: 1234567,
    conquestPoints: 1650,
    totalKills: 4321,
    totaltime: 90000,
  },
  stats: {
    maxHealth: 143210,
    strength: 120,
    agility: 560,
    stamina: 9001,
    intellect: 7000,
    spirit: 800,
    armor: 12000,
    attackPower: 1500,
    spellPower: 5400,
    critPct: 14.25,
    resilience: 0,
  },
  maxPower: 0,
  equipment: [
    { slot: 0, itemEntry: 100, name: "Crown of Dusk", quality: 4 },
    { slot: 10, itemEntry: 52, name: "Item #52", quality: 2 },
    { slot: 11, itemEntry: 53, name: "Band of Old", quality: 3 },
    { slot: 15, itemEntry: 200, name: "Staff", quality: 5 },
    { slot: 15, itemEntry: 201, name: "Better Staff", quality: 5 },
  ],
  professions: [],
  raidProgress: [],
  mythicPlus: { dungeons: [], totalRating: 0, allTimeHighest: 0, totalRuns: 0, history: [] },
  collections: { mounts: [], companions: [] },
  reputations: [],
  ...over,
});

beforeEach(() => {
  itemTooltipCache.clear();
  bridge = installFakeBridge();
  routes = {};
  bridge.handle("cms_fetch", (args) => {
    const answer = routes[String(args.path)];
    return answer ? (answer() as never) : Promise.reject(`CMS returned 404: {"error":"not_found"}`);
  });
});

function renderArmory(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route
          path="/armory/:name"
          element={
            <>
              <ArmoryPage />
              <GoNew />
            </>
          }
        />
        <Route path="*" element={<div data-testid="elsewhere" />} />
      </Routes>
      <LocationProbe />
    </MemoryRouter>,
  );
}

function GoNew() {
  const navigate = useNavigate();
  return <button type="button" data-testid="go-new" onClick={() => navigate("/armory/New")} />;
}

const settle = () => act(async () => {});

describe("ArmoryPage views", () => {
  it("a 404 shows the not-found explanation with the requested name", async () => {
    renderArmory("/armory/Nobody%20Here");
    await settle();
    expect(screen.getByText("Character Not Found")).toBeTruthy();
    expect(screen.getByTestId("armory-not-found-text").textContent).toBe(
      'No character named "Nobody Here" on the realm (or this character is hidden from the public armory).',
    );
    expect(screen.getByTestId("armory-back").getAttribute("href")).toBe("/characters");
    expect(screen.getByTestId("crossed-swords")).toBeTruthy();
    expect(screen.queryByTestId("armory-search")).toBeNull();
  });

  it.each([
    ["CMS returned 500: boom", "CMS returned 500: boom"],
    ["CMS returned 4040: odd", "CMS returned 4040: odd"],
  ])("another error (%s) shows its own text under the same heading", async (error, text) => {
    routes["/launcher_api/armory/Thalia"] = () => Promise.reject(error);
    renderArmory("/armory/Thalia");
    await settle();
    expect(screen.getByText("Character Not Found")).toBeTruthy();
    expect(screen.getByTestId("armory-not-found-text").textContent).toBe(text);
  });

  it("loading shows only the loading text", () => {
    routes["/launcher_api/armory/Thalia"] = () => new Promise(() => {});
    renderArmory("/armory/Thalia");
    expect(screen.getByText("Loading armory…")).toBeTruthy();
  });

  it("the sheet: header, bars, statistics, totals with en-US grouping", async () => {
    routes["/launcher_api/armory/Thalia"] = () => profile();
    renderArmory("/armory/Thalia");
    await settle();
    expect(screen.getByTestId("armory-name").textContent).toBe("THALIA");
    expect(screen.getByTestId("armory-portrait").getAttribute("src")).toBe("/icons/race/nightelf-female.webp");
    expect(screen.getByTestId("armory-class").getAttribute("src")).toBe("/icons/class/druid.png");
    expect(screen.getByTestId("armory-class").getAttribute("title")).toBe("Druid");
    expect(screen.getByTestId("armory-faction").textContent).toBe("Alliance");
    expect(screen.getByTestId("armory-online").textContent).toBe("Online");
    expect(screen.getByText("LEVEL 85")).toBeTruthy();
    expect(screen.getByTestId("bar-health-value").textContent).toBe("143,210");
    expect(screen.getByTestId("bar-power").textContent).toContain("Mana");
    expect(screen.getByTestId("bar-power-value").textContent).toBe("100");
    expect(screen.getByTestId("stat-armory.crit").textContent).toBe("14.25%");
    expect(screen.getByTestId("stat-armory.stamina").textContent).toBe("9,001");
    expect(screen.getByTestId("total-honor-value").textContent).toBe("1,234,567");
    expect(screen.getByTestId("total-played-value").textContent).toBe("1d 1h");
    expect(screen.getByTestId("total-honor").querySelector("img")?.getAttribute("src")).toMatch(
      /pvpcurrency-honor-alliance\.jpg$/,
    );
  });

  it("a total's game icon that fails to load is hidden; the total stays", async () => {
    routes["/launcher_api/armory/Thalia"] = () => profile();
    renderArmory("/armory/Thalia");
    await settle();
    const total = screen.getByTestId("total-honor");
    act(() => {
      fireEvent.error(total.querySelector("img")!);
    });
    expect(total.querySelector("img")).toBeNull();
    expect(screen.getByTestId("total-honor-value").textContent).toBe("1,234,567");
    expect(screen.getByTestId("total-hks").querySelector("img")).not.toBeNull();
  });

  it.each([
    {
      race: 2,
      cls: 1,
      gender: 0,
      maxPower: 3000,
      portrait: "/icons/race/orc-male.webp",
      power: "Rage",
      powerValue: "3,000",
      faction: "Horde",
    },
    {
      race: 99,
      cls: 6,
      gender: 1,
      maxPower: 130,
      portrait: null,
      power: "Runic Power",
      powerValue: "130",
      faction: "Horde",
    },
    {
      race: 1,
      cls: 10,
      gender: 0,
      maxPower: undefined,
      portrait: "/icons/race/human-male.webp",
      power: "Mana",
      powerValue: "100",
      faction: "Alliance",
    },
    {
      race: 22,
      cls: 4,
      gender: 1,
      maxPower: 100,
      portrait: "/icons/race/worgen-female.webp",
      power: "Energy",
      powerValue: "100",
      faction: "Alliance",
    },
    {
      race: 3,
      cls: 8,
      gender: 0,
      maxPower: 0,
      portrait: "/icons/race/dwarf-male.webp",
      power: "Mana",
      powerValue: "100",
      faction: "Alliance",
    },
  ])(
    "race $race, class $cls, gender $gender",
    async ({ race, cls, gender, maxPower, portrait, power, powerValue, faction }) => {
      routes["/launcher_api/armory/Thalia"] = () =>
        profile({ character: { ...profile().character, race, class: cls, gender }, maxPower });
      renderArmory("/armory/Thalia");
      await settle();
      if (portrait === null) {
        expect(screen.getByTestId("armory-portrait-unknown").textContent).toBe("?");
        expect(screen.getByTestId("armory-race").textContent).toBe("Race 99");
      } else expect(screen.getByTestId("armory-portrait").getAttribute("src")).toBe(portrait);
      expect(screen.getByTestId("bar-power").textContent).toContain(power);
      expect(screen.getByTestId("bar-power-value").textContent).toBe(powerValue);
      expect(screen.getByTestId("armory-faction").textContent).toBe(faction);
      if (cls === 10) expect(screen.queryByTestId("armory-class")).toBeNull();
    },
  );

  it("without stats: no bars, no statistics, the model preview", async () => {
    routes["/launcher_api/armory/Thalia"] = () => profile({ stats: null });
    renderArmory("/armory/Thalia");
    await settle();
    expect(screen.queryByTestId("resource-bars")).toBeNull();
    expect(screen.queryByTestId("base-stats")).toBeNull();
    expect(screen.getByTestId("model-preview").textContent).toContain("Model Preview");
    expect(screen.getByTestId("model-preview").textContent).toContain("Character must log in to populate stats");
  });

  it("a reply without lists or sub-records shows those parts empty instead of failing", async () => {
    routes["/launcher_api/armory/Thalia"] = () => ({
      character: { name: "Thalia", level: 10, race: 1, class: 1, gender: 0 },
      stats: null,
    });
    renderArmory("/armory/Thalia");
    await settle();
    expect(screen.getByTestId("armory-name").textContent).toBe("THALIA");
    expect(screen.getByTestId("slot-0").getAttribute("title")).toBe("Head: Empty");
    expect(screen.getByTestId("total-played-value").textContent).toBe("0m");
    for (const [tab, text] of [
      ["professions", "No professions learned."],
      ["dungeonsRaids", "No raid progression recorded."],
      ["collections", "No Mounts collected."],
      ["reputation", "No reputation tracked yet."],
    ]) {
      fireEvent.click(screen.getByTestId(`armory-tab-${tab}`));
      expect(screen.getByTestId("armory-panel").textContent).toContain(text);
    }
    fireEvent.click(screen.getByTestId("armory-tab-dungeonsRaids"));
    expect(screen.getByTestId("mplus-rating").textContent).toBe("0");
  });
});

describe("pictures that fail to load", () => {
  // No broken-picture glyph: each picture falls back to what the sheet shows without one.
  it.each([
    ["a profession icon", "professions", "profession-icon", "profession-short", "Alch"],
    ["a mount icon", "collections", "collection-icon", "collection-tile", "S"],
    ["an item icon", "character", "slot-icon", "slot-placeholder", ""],
  ])("%s gives way to its stand-in", async (_n, tab, picture, standIn, text) => {
    routes["/launcher_api/armory/Thalia"] = () =>
      profile({
        professions: [{ name: "Alchemy", value: 1, max: 2 }],
        collections: { mounts: [{ spellId: 1, name: "swift zhevra", icon: "ability_mount_zhevra" }], companions: [] },
        equipment: [{ slot: 0, itemEntry: 100, name: "Crown of Dusk", quality: 4 }],
      });
    routes["/launcher_api/items/100"] = () => ({ iconUrl: "http://127.0.0.1:9/icons/missing.jpg" });
    renderArmory("/armory/Thalia");
    await settle();
    fireEvent.click(screen.getByTestId(`armory-tab-${tab}`));
    const panel = screen.getByTestId("armory-panel");
    fireEvent.error(within(panel).getByTestId(picture));
    expect(within(panel).queryByTestId(picture)).toBeNull();
    const shown = within(panel).getByTestId(standIn);
    expect(shown.textContent).toBe(text);
    if (standIn === "slot-placeholder") expect(shown.getAttribute("src")).toBe("/icons/character/head.gif");
  });
});

describe("the tab bar", () => {
  it("fills only the selected tab; the others are gold text at 70 % colour alpha and only colours animate", async () => {
    routes["/launcher_api/armory/Thalia"] = () => profile();
    renderArmory("/armory/Thalia");
    await settle();
    const ids = ["character", "professions", "dungeonsRaids", "collections", "reputation"];
    for (const chosen of ["professions", "character", "reputation"]) {
      fireEvent.click(screen.getByTestId(`armory-tab-${chosen}`));
      for (const id of ids) {
        const tab = screen.getByTestId(`armory-tab-${id}`);
        // An animated opacity together with the background left a deselected tab painted gold in
        // WebKit; the dimmed text is a colour with alpha instead, and only colours move.
        expect(tab.className.split(/\s+/)).toContain("transition-colors");
        expect(tab.style.opacity).toBe("");
        if (id === chosen)
          expect([tab.style.backgroundColor, tab.style.color]).toEqual(["rgb(212, 160, 23)", "rgb(0, 0, 0)"]);
        else expect([tab.style.backgroundColor, tab.style.color]).toEqual(["transparent", "rgba(212, 160, 23, 0.7)"]);
      }
    }
  });
});

describe("the tab bar and the keyboard", () => {
  const ids = ["character", "professions", "dungeonsRaids", "collections", "reputation"];
  it.each<[string, string[], string]>([
    ["ArrowRight chooses the next tab", ["ArrowRight"], "professions"],
    ["ArrowLeft from the first goes round to the last", ["ArrowLeft"], "reputation"],
    ["End chooses the last, ArrowRight from it the first", ["End", "ArrowRight"], "character"],
    ["Home chooses the first", ["ArrowRight", "ArrowRight", "Home"], "character"],
    ["a key that moves along no row changes nothing", ["ArrowDown", "a"], "character"],
  ])("%s; the focus goes with it, and Tab reaches the chosen tab only", async (_case, keys, chosen) => {
    routes["/launcher_api/armory/Thalia"] = () => profile();
    renderArmory("/armory/Thalia");
    await settle();
    screen.getByTestId("armory-tab-character").focus();
    for (const key of keys) fireEvent.keyDown(document.activeElement!, { key });
    const tab = screen.getByTestId(`armory-tab-${chosen}`);
    expect(document.activeElement).toBe(tab);
    expect(ids.map((id) => screen.getByTestId(`armory-tab-${id}`).getAttribute("aria-selected"))).toEqual(
      ids.map((id) => String(id === chosen)),
    );
    expect(ids.filter((id) => screen.getByTestId(`armory-tab-${id}`).tabIndex === 0)).toEqual([chosen]);
    const panel = screen.getByRole("tabpanel");
    expect(panel.getAttribute("aria-labelledby")).toBe(tab.id);
    expect(tab.getAttribute("aria-controls")).toBe(panel.id);
  });
});

describe("equipment", () => {
  it("slots show placeholders until every icon request has settled, then all icons together", async () => {
    const icon100 = deferred<unknown>();
    const icon53 = deferred<unknown>();
    routes["/launcher_api/armory/Thalia"] = () => profile();
    routes["/launcher_api/items/100"] = () => icon100.promise;
    routes["/launcher_api/items/52"] = () => Promise.reject("CMS returned 500: x");
    routes["/launcher_api/items/53"] = () => icon53.promise;
    routes["/launcher_api/items/201"] = () => ({ iconUrl: null });
    renderArmory("/armory/Thalia");
    await settle();
    const itemCalls = bridge.fetchedPaths().filter((p) => /items\/\d+$/.test(String(p)));
    expect(itemCalls.sort()).toEqual([
      "/launcher_api/items/100",
      "/launcher_api/items/200",
      "/launcher_api/items/201",
      "/launcher_api/items/52",
      "/launcher_api/items/53",
    ]);
    await act(async () => icon100.resolve({ iconUrl: "http://127.0.0.1:9/icons/crown.jpg" }));
    expect(screen.queryAllByTestId("slot-icon")).toHaveLength(0);
    await act(async () => icon53.resolve({ iconUrl: "http://127.0.0.1:9/icons/band.jpg" }));
    const slotIcon = (id: number) =>
      within(screen.getByTestId(`slot-${id}`))
        .queryByTestId("slot-icon")
        ?.getAttribute("src");
    expect(slotIcon(0)).toBe("http://127.0.0.1:9/icons/crown.jpg");
    expect(slotIcon(11)).toBe("http://127.0.0.1:9/icons/band.jpg");
    expect(slotIcon(10)).toBeUndefined();
    expect(slotIcon(15)).toBeUndefined();
  });

  it("placeholders: finger for both rings, unnamed at 25 %, named at 60 %, the later entry of a slot wins", async () => {
    routes["/launcher_api/armory/Thalia"] = () =>
      profile({ equipment: [...profile().equipment, { slot: 14, itemEntry: 300, name: "Item #52a", quality: 1 }] });
    renderArmory("/armory/Thalia");
    await settle();
    const placeholder = (id: number) =>
      within(screen.getByTestId(`slot-${id}`)).getByTestId("slot-placeholder") as HTMLImageElement;
    expect(placeholder(10).getAttribute("src")).toBe("/icons/character/finger.gif");
    expect(placeholder(10).style.opacity).toBe("0.25");
    expect(placeholder(11).getAttribute("src")).toBe("/icons/character/finger.gif");
    expect(placeholder(11).style.opacity).toBe("0.6");
    expect(placeholder(14).getAttribute("src")).toBe("/icons/character/body.gif");
    expect(placeholder(14).style.opacity).toBe("0.6");
    expect(screen.getByTestId("slot-15").getAttribute("aria-label")).toBe("Main Hand: Better Staff");
    expect(screen.getByTestId("slot-15").getAttribute("href")).toMatch(/\/cata\/item=201$/);
    expect(screen.getByTestId("slot-10").getAttribute("aria-label")).toBe("Ring 1: Item #52");
    expect(screen.getByTestId("slot-15").getAttribute("rel")).toBe("noopener noreferrer");
    expect(screen.getByTestId("slot-3").getAttribute("title")).toBe("Shirt: Empty");
  });

  it("a click on a slot goes to the system browser, not the window", async () => {
    routes["/launcher_api/armory/Thalia"] = () => profile();
    renderArmory("/armory/Thalia");
    await settle();
    const link = screen.getByTestId("slot-0");
    const notPrevented = fireEvent.click(link);
    expect(notPrevented).toBe(false);
    expect(bridge.openedUrls).toEqual([link.getAttribute("href")]);
    expect(bridge.openedUrls[0]).toMatch(/^https:\/\/.+\/cata\/item=100$/);
  });

  it("hovering a slot shows its tooltip and leaving removes it", async () => {
    routes["/launcher_api/armory/Thalia"] = () => profile();
    routes["/launcher_api/items/tooltip?id=100"] = () => ({ html: "<b>Crown of Dusk</b>" });
    renderArmory("/armory/Thalia");
    await settle();
    fireEvent.mouseEnter(screen.getByTestId("slot-0").parentElement!);
    await settle();
    expect(screen.getByTestId("item-tooltip").textContent).toBe("Crown of Dusk");
    fireEvent.mouseLeave(screen.getByTestId("slot-0").parentElement!);
    expect(screen.queryByTestId("item-tooltip")).toBeNull();
  });
});

describe("names and the search box", () => {
  it.each([
    ["thalia", "Thalia", null],
    ["  THALIA  ", "Thalia", null],
    ["", "Thalia", null],
    ["   ", "Thalia", null],
    ["Mira Dawn", "Thalia", "/armory/Mira%20Dawn"],
    [" Zoë ", "Thalia", "/armory/Zo%C3%AB"],
    ["x", undefined, "/armory/x"],
  ])("%j while %s is shown -> %s", (text, current, target) => {
    expect(searchTarget(text, current)).toBe(target);
  });

  it("a search for another name navigates and empties the field; the same name keeps the text", async () => {
    routes["/launcher_api/armory/Thalia"] = () => profile();
    renderArmory("/armory/Thalia");
    await settle();
    const input = screen.getByTestId("armory-search-input") as HTMLInputElement;
    expect(input.placeholder).toBe("Search character…");
    fireEvent.change(input, { target: { value: " thalia " } });
    fireEvent.submit(screen.getByTestId("armory-search"));
    expect(input.value).toBe(" thalia ");
    expect(screen.getByTestId("location").textContent).toBe("/armory/Thalia");
    fireEvent.change(input, { target: { value: "Zoë Ash" } });
    fireEvent.click(screen.getByText("Go"));
    expect(screen.getByTestId("location").textContent).toBe("/armory/Zo%C3%AB%20Ash");
    await settle();
    expect(bridge.fetchedPaths()).toContain("/launcher_api/armory/Zo%C3%AB%20Ash");
  });

  it("a reply for a name no longer shown is dropped, and the tab survives a change of name", async () => {
    const old: Deferred<unknown> = deferred();
    routes["/launcher_api/armory/Thalia"] = () => profile();
    routes["/launcher_api/armory/Old"] = () => old.promise;
    routes["/launcher_api/armory/New"] = () => profile({ character: { ...profile().character, name: "New" } });
    renderArmory("/armory/Thalia");
    await settle();
    fireEvent.click(screen.getByTestId("armory-tab-reputation"));
    fireEvent.change(screen.getByTestId("armory-search-input"), { target: { value: "Old" } });
    fireEvent.submit(screen.getByTestId("armory-search"));
    await settle();
    expect(screen.getByText("Loading armory…")).toBeTruthy();
    // The route moves on while the reply for Old is still out.
    fireEvent.click(screen.getByTestId("go-new"));
    await settle();
    expect(screen.getByTestId("armory-tab-reputation").getAttribute("aria-selected")).toBe("true");
    fireEvent.click(screen.getByTestId("armory-tab-character"));
    expect(screen.getByTestId("armory-name").textContent).toBe("NEW");
    await act(async () => old.resolve(profile({ character: { ...profile().character, name: "Old" } })));
    expect(screen.getByTestId("armory-name").textContent).toBe("NEW");
  });
});
