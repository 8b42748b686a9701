import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, type FakeBridge } from "../../test/fakeBridge";
import { categoryBadgeClass } from "./categoryBadge";
import ChangelogPage from "./ChangelogPage";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

function site(answer: () => unknown) {
  bridge.handle(
    "cms_fetch",
    (args) => (args.path === "/launcher_api/changelog" ? answer() : Promise.reject("CMS returned 404: x")) as never,
  );
}

async function show() {
  render(
    <MemoryRouter>
      <ChangelogPage />
    </MemoryRouter>,
  );
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

describe("categoryBadgeClass", () => {
  it.each([
    ["feature", "emerald"],
    ["bugfix", "amber"],
    ["balance", "amber"],
    ["content", "orange"],
    ["system", "neutral"],
    ["hotfix", "neutral"],
    ["constructor", "neutral"],
    [undefined, "neutral"],
  ])("%s is %s", (category, hue) => {
    expect(categoryBadgeClass(category)).toContain(hue);
  });
});

describe("ChangelogPage", () => {
  const entries = [
    {
      id: 1,
      version: "4.3.4b",
      title: "Dragon Soul opens",
      category: "content",
      date: "Dec 12, 2026",
      content: "<p>Raid <b>open</b>\nnow</p>",
      author: "Thrall",
    },
    { id: 2, version: "4.3.4a", title: "Hotfixes", category: "hotfix", date: "Dec 1, 2026", content: "Fixed things" },
  ];

  it("shows loading, then the entries with badges, dates and authors", async () => {
    site(() => ({ changelog: entries }));
    render(
      <MemoryRouter>
        <ChangelogPage />
      </MemoryRouter>,
    );
    expect(screen.getByText("Loading changelog…")).toBeTruthy();
    await screen.findByText("Dragon Soul opens");
    const cards = screen.getAllByTestId("changelog-entry");
    expect(within(cards[0]).getByTestId("changelog-category").className).toContain("orange");
    expect(within(cards[1]).getByTestId("changelog-category").className).toContain("neutral");
    expect(within(cards[1]).getByTestId("changelog-category").textContent).toBe("hotfix");
    expect(cards[0].textContent).toContain("Dec 12, 2026");
    expect(within(cards[0]).getByTestId("changelog-author").textContent).toBe("— Thrall");
    expect(within(cards[1]).queryByTestId("changelog-author")).toBeNull();
    expect(cards[0].querySelector(".news-body")?.innerHTML).toBe("<p>Raid <b>open</b>\nnow</p>");
  });

  it("a failure shows only the red panel, no heading", async () => {
    site(() => Promise.reject("CMS returned 500: changelog down"));
    await show();
    expect(screen.getByTestId("changelog-error").textContent).toBe("CMS returned 500: changelog down");
    expect(screen.queryByText("Changelog")).toBeNull();
  });

  it("an empty list says so", async () => {
    site(() => ({ changelog: [] }));
    await show();
    expect(screen.getByText("No changelog entries yet.")).toBeTruthy();
  });

  it("hostile content runs nothing and its links go to the system browser", async () => {
    const content =
      `<p>Notes<script>window.__cl = 1</script><img src="x" onerror="window.__cl = 2"></p>` +
      `<a href="javascript:window.__cl=3">js</a><iframe srcdoc="<script>parent.__cl=4</script>"></iframe>` +
      `<meta http-equiv="refresh" content="0;url=https://example.org/"><a href="/forum/thread/9">thread</a>`;
    site(() => ({ changelog: [{ ...entries[0], content }] }));
    await show();
    const body = screen.getByTestId("changelog-entry").querySelector(".news-body") as HTMLElement;
    expect(body.querySelector("script, iframe, meta")).toBeNull();
    expect(body.innerHTML).not.toMatch(/onerror|javascript:/i);
    fireEvent.click(within(body).getByText("js"));
    fireEvent.click(within(body).getByText("thread"));
    expect(bridge.openedUrls).toHaveLength(1);
    expect(bridge.openedUrls[0]).toMatch(/\/forum\/thread\/9$/);
    expect((window as unknown as { __cl?: number }).__cl).toBeUndefined();
  });
});
