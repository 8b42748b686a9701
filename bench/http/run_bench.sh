#!/usr/bin/env bash
# HTTP client benchmark: how soon a silent transfer ends once its keep-going poll says stop
# (the cancel of a download whose mirror has gone quiet). No server to install: the driver
# serves itself on loopback. RUNS sets the number of transfers (default 30).
set -euo pipefail

REPO=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$REPO/build-bench}

# shellcheck source=../common.sh
. "$REPO/bench/common.sh"

build_driver http_cancel_bench_driver
"$BUILD/bench/http/http_cancel_bench_driver" "${RUNS:-30}"
