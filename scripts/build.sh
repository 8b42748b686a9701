#!/usr/bin/env bash
# Configures and builds the launcher (UI included) into build/ (or $BUILD_DIR). Extra arguments
# go to the CMake configuration, e.g. -DBRISVALE_UI_TEST_BUILD=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
cmake --build "$BUILD_DIR" -j"$(nproc)"
