#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the native unit suites, the UI's unit
# tests and the end-to-end tests in the real window (each on a private Xvfb display). The tests
# use their own build folder, build-test/, whose UI is the test build (its remote addresses are
# set by each test), so build/ keeps the production UI.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
BUILD_DIR=build-test scripts/build.sh -DBRISVALE_UI_TEST_BUILD=ON -DBRISVALE_WERROR=ON
ctest --test-dir build-test -N -L e2e | grep -q "Total Tests: [1-9]" || {
  echo "no end-to-end tests are registered (is node installed?)" >&2
  exit 1
}
ctest --test-dir build-test --output-on-failure -j"$(nproc)" --timeout 600
(cd ui && npm test)
