#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: native unit suites, UI unit tests and the
# end-to-end tests in the real window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 600)
if [ -f ui/package.json ] && grep -q '"test"' ui/package.json; then
  (cd ui && npm test)
fi
