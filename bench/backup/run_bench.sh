#!/usr/bin/env bash
# WTF backup benchmark: a seeded WTF of a long-played client (about 2,600 files, 36 MiB, mostly small
# Lua saved variables, a few large ones), packed by backup_wtf and by Python's zipfile at the same
# deflate level (6), single-threaded both. Files are in the page cache for both sides. Each timing
# is the best of $REPEAT runs. Work files go to $BENCH_WORK (default /tmp/brisvale-backup-bench).
set -euo pipefail

REPO=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$REPO/build-bench}
WORK=${BENCH_WORK:-/tmp/brisvale-backup-bench}
REPEAT=${REPEAT:-5}
# accounts, realms per account, characters per realm, add-ons
SHAPE=${WTF_SHAPE:-"3 4 6 60"}

# shellcheck source=../common.sh
. "$REPO/bench/common.sh"

"$REPO/scripts/install-deps.sh" --bench

build_driver backup_bench_driver
DRIVER=$BUILD/bench/backup/backup_bench_driver

mkdir -p "$WORK/install"
# shellcheck disable=SC2086
echo "WTF: $(python3 "$REPO/bench/backup/make_wtf.py" "$WORK/install" $SHAPE)"
find "$WORK/install/WTF" -type f -exec cat {} + >/dev/null  # page cache, for both sides alike

OUT=$WORK/out
fresh_out() { rm -rf "$OUT"; mkdir -p "$OUT"; }
tool_zip() {
  python3 - "$WORK/install" "$OUT/tool.zip" <<'PY'
import os, sys, zipfile
root, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    for folder, dirs, files in os.walk(os.path.join(root, "WTF")):
        z.write(folder, os.path.relpath(folder, root) + "/")
        for f in files:
            full = os.path.join(folder, f)
            z.write(full, os.path.relpath(full, root))
PY
}

LOAD_BEFORE=$(uptime | sed 's/.*load average: //')
ours=$(best_reported fresh_out "$DRIVER" "$WORK/install" "$OUT/wtf.zip")
tool=$(best_of fresh_out tool_zip)
"$DRIVER" "$WORK/install" "$OUT/wtf.zip" | tail -1
printf 'archive: %s bytes\n' "$(stat -c %s "$OUT/wtf.zip")"
rm -rf "$OUT"
printf 'load average (1, 5, 15 min) before: %s, after: %s\n' "$LOAD_BEFORE" "$(uptime | sed 's/.*load average: //')"
printf '%-24s %10s %10s %8s\n' "" "ours (s)" "tool (s)" "ratio"
printf '%-24s %10.3f %10.3f %8s   (vs Python zipfile, deflate level 6)\n' "backup of WTF" "$ours" "$tool" "$(ratio "$ours" "$tool")"
