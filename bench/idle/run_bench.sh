#!/usr/bin/env bash
# Idle benchmark: CPU at rest (sign-in page, home page, unfocused, hidden, game running), idle
# memory and start-up of the launcher beside a bare WebKitGTK window, on one private Xvfb.
#
#   bench/idle/run_bench.sh
#
# Builds a Release launcher with the test UI (its addresses stay on loopback) and the bare window
# in $BUILD (default build-bench-idle), unless BRISVALE_LAUNCHER, BARE_WINDOW and UI_DIST name
# them. RUNS (start-up runs, default 5) and CPU_SECONDS (CPU window, default 10) tune it. Installs
# what it needs first (scripts/install-deps.sh --bench: xdotool, and the npm packages of tests/).
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$REPO/build-bench-idle}

"$REPO/scripts/install-deps.sh" --bench

if [ -z "${BRISVALE_LAUNCHER:-}" ] || [ -z "${BARE_WINDOW:-}" ] || [ -z "${UI_DIST:-}" ]; then
  cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBRISVALE_UI_TEST_BUILD=ON -DBRISVALE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j4 --target brisvale-launcher bare_webkit_window >/dev/null
  export BRISVALE_LAUNCHER=${BRISVALE_LAUNCHER:-$BUILD/brisvale-launcher}
  export BARE_WINDOW=${BARE_WINDOW:-$BUILD/bench/idle/bare_webkit_window}
  export UI_DIST=${UI_DIST:-$BUILD/ui-dist}
fi
exec node "$REPO/bench/idle/idle_bench.mjs"
