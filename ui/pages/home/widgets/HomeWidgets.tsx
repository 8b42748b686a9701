// The community widgets under the home page's top card. Each loads its own data when shown and
// shows no error: a failed request leaves it loading or empty. Each has a boundary of its own, so
// a widget that fails to draw takes neither its neighbours nor the Play button with it.

import { RenderErrorBoundary } from "../../frame/RenderErrorBoundary";
import { AffixesWidget } from "./AffixesWidget";
import { NewsWidget } from "./NewsWidget";
import { PulseWidget } from "./PulseWidget";
import { ServerStatusWidget } from "./ServerStatusWidget";
import { TopGuildsWidget } from "./TopGuildsWidget";

/**
 * Status, affixes and news (two columns wide) in a grid of four columns on wide windows and two
 * on medium ones; under it the live feed and the top guilds side by side.
 */
export function HomeWidgets() {
  return (
    <div data-testid="home-widgets" className="flex flex-col gap-4">
      <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-4">
        <RenderErrorBoundary scope="widget">
          <ServerStatusWidget />
        </RenderErrorBoundary>
        <RenderErrorBoundary scope="widget">
          <AffixesWidget />
        </RenderErrorBoundary>
        <RenderErrorBoundary scope="widget" className="md:col-span-2">
          <NewsWidget className="md:col-span-2" />
        </RenderErrorBoundary>
      </div>
      <div className="grid gap-4 md:grid-cols-2">
        <RenderErrorBoundary scope="widget">
          <PulseWidget />
        </RenderErrorBoundary>
        <RenderErrorBoundary scope="widget">
          <TopGuildsWidget />
        </RenderErrorBoundary>
      </div>
    </div>
  );
}
