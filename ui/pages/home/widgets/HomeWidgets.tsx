// The community widgets under the home page's top card. Each loads its own data when shown and
// shows no error: a failed request leaves it loading or empty.

import { AffixesWidget } from "./AffixesWidget";
import { NewsWidget } from "./NewsWidget";
import { PulseWidget } from "./PulseWidget";
import { ServerStatusWidget } from "./ServerStatusWidget";
import { TopGuildsWidget } from "./TopGuildsWidget";

export function HomeWidgets() {
  return (
    <div data-testid="home-widgets" className="grid gap-4 md:grid-cols-2 xl:grid-cols-3">
      <div className="flex min-w-0 flex-col gap-4">
        <ServerStatusWidget />
        <TopGuildsWidget />
      </div>
      <NewsWidget className="xl:col-span-2" />
      <AffixesWidget />
      <PulseWidget className="xl:col-span-2" />
    </div>
  );
}
