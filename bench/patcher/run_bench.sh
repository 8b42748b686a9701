#!/usr/bin/env bash
# Patcher benchmark: a synthetic install (about 2 GiB in 200 large files plus 2,000 small ones)
# served by nginx on loopback, measured against the plain tools doing the same work:
#   cold check (no hash cache)  / openssl dgst -sha256 over the same files, one process
#   warm check (cache present)  / find -printf stat walk over the same files
#   patch run of the whole set  / curl --parallel --parallel-max 3 of the same files, then openssl dgst
# Each timing is the best of $REPEAT runs. The tools are timed as whole processes; our side is the
# time the driver reports for the operation itself (inside the launcher the check and the run
# happen in a process that is already running). Run as root (nginx runs with "user root;").
# Work files go to $BENCH_WORK (default /tmp/brisvale-patcher-bench).
set -euo pipefail

REPO=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$REPO/build-bench}
WORK=${BENCH_WORK:-/tmp/brisvale-patcher-bench}
REPEAT=${REPEAT:-3}
LARGE=${LARGE_FILES:-200}
LARGE_MIB=${LARGE_MIB:-10}
SMALL=${SMALL_FILES:-2000}

# shellcheck source=../common.sh
. "$REPO/bench/common.sh"

"$REPO/scripts/install-deps.sh" --bench

build_driver patcher_bench_driver
DRIVER=$BUILD/bench/patcher/patcher_bench_driver

mkdir -p "$WORK/mirror"
PORT=$(free_port)
BASE="http://127.0.0.1:$PORT"

echo "building the synthetic install in $WORK/mirror ..."
python3 "$REPO/bench/patcher/make_install.py" "$WORK/mirror" "$BASE" "$LARGE" "$LARGE_MIB" "$SMALL"

start_nginx "$WORK/mirror" "$PORT" 4 1024 'types { application/json json; }'
wait_for_url "$BASE/manifest.json"

export APPDATA="$WORK/appdata"
CACHE="$APPDATA/Brisvale/hash-cache.json"
INSTALL="$WORK/install"
rm -rf "$INSTALL" && cp -r "$WORK/mirror/files" "$INSTALL"
mapfile -t FILES < <(cd "$INSTALL" && find . -type f | sort)

openssl_all() { (cd "$INSTALL" && openssl dgst -sha256 "${FILES[@]}"); }
find_walk() { find "$INSTALL" -type f -printf '%s %T@ %p\n'; }
check() { "$DRIVER" check "$INSTALL" "$BASE/manifest.json"; }

# Everything is read once first, so every contender reads from the page cache.
openssl_all >/dev/null

echo "cold check vs openssl dgst ..."
T_COLD=$(best_reported 'rm -f "$CACHE"' check)
T_DGST=$(best_of ':' openssl_all)
"$DRIVER" check "$INSTALL" "$BASE/manifest.json"  # leaves a full cache and shows the counts

echo "warm check vs find stat walk ..."
T_WARM=$(best_reported ':' check)
T_FIND=$(best_of ':' find_walk)

echo "patch run vs curl --parallel then openssl dgst ..."
RUN_DIR="$WORK/run-target"
CURL_DIR="$WORK/curl-target"
patch_run() { "$DRIVER" run "$RUN_DIR" "$BASE/manifest.json"; }
curl_then_dgst() {
  (cd "$WORK/mirror/files" && for f in "${FILES[@]}"; do printf 'url = "%s/files/%s"\noutput = "%s/%s"\n' "$BASE" "${f#./}" "$CURL_DIR" "${f#./}"; done) >"$WORK/curl.cfg"
  curl -s --no-progress-meter --fail --create-dirs --parallel --parallel-max 3 -K "$WORK/curl.cfg"
  (cd "$CURL_DIR" && openssl dgst -sha256 "${FILES[@]}")
}
T_RUN=$(best_reported 'rm -rf "$RUN_DIR"; rm -f "$CACHE"' patch_run)
T_CURL=$(best_of 'rm -rf "$CURL_DIR"' curl_then_dgst)
rm -f "$CACHE"
"$DRIVER" check "$RUN_DIR" "$BASE/manifest.json"  # hashed afresh: the run left a complete install
rm -rf "$RUN_DIR" "$CURL_DIR" "$INSTALL"

printf '\n%-44s %8s %8s %6s\n' "measure (best of $REPEAT, seconds)" ours tool ratio
printf '%-44s %8.3f %8.3f %6s\n' "cold check / openssl dgst -sha256" "$T_COLD" "$T_DGST" "$(ratio "$T_COLD" "$T_DGST")"
printf '%-44s %8.3f %8.3f %6s\n' "warm check / find -printf stat walk" "$T_WARM" "$T_FIND" "$(ratio "$T_WARM" "$T_FIND")"
printf '%-44s %8.3f %8.3f %6s\n' "patch run / curl --parallel 3 + openssl dgst" "$T_RUN" "$T_CURL" "$(ratio "$T_RUN" "$T_CURL")"
