// The community widgets under the home page's top card (server status, affixes, news, pulse,
// top guilds). Their own module fills this grid; the home page only places it.

export function HomeWidgets() {
  return <div data-testid="home-widgets" className="grid gap-4 md:grid-cols-2 xl:grid-cols-4" />;
}
