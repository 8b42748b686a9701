#!/usr/bin/env bash
# Base-client benchmark: a seeded archive of about 2 GiB (half incompressible, half text-like,
# plus 2,000 small files), measured against the plain tools doing the same work:
#   extraction of the archive          / bsdtar -xf of the same archive, then sync
#   verify + extract of an archive already downloaded (digest check, the request that finds it
#   complete, extraction)              / openssl dgst -sha256, then bsdtar -xf, then sync
# The tools end with a sync of the output's file system (sync -f): ours puts what it wrote on the
# disk before it answers, so theirs counts only once it is there too.
#   download from nginx on loopback    / curl -o of the same address (our side also hashes)
# Each timing is the best of $REPEAT runs. Run from anywhere as root (nginx runs with
# "user root;"). Work files go to $BENCH_WORK (default /tmp/brisvale-client-bench).
set -euo pipefail

REPO=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$REPO/build-bench}
WORK=${BENCH_WORK:-/tmp/brisvale-client-bench}
REPEAT=${REPEAT:-3}
SIZE_MIB=${ARCHIVE_MIB:-2048}

# shellcheck source=../common.sh
. "$REPO/bench/common.sh"

"$REPO/scripts/install-deps.sh" --bench

build_driver client_install_bench_driver
DRIVER=$BUILD/bench/client_install/client_install_bench_driver

mkdir -p "$WORK/mirror"
ARCHIVE=$WORK/mirror/client.zip
if [ ! -f "$ARCHIVE" ] || [ "$(cat "$WORK/mirror/size" 2>/dev/null)" != "$SIZE_MIB" ]; then
  echo "making the seeded archive ($SIZE_MIB MiB of content) ..."
  python3 "$REPO/bench/client_install/make_archive.py" "$ARCHIVE" "$SIZE_MIB" >/dev/null
  echo "$SIZE_MIB" >"$WORK/mirror/size"
fi
ARCHIVE_BYTES=$(stat -c %s "$ARCHIVE")

PORT=$(free_port)
URL="http://127.0.0.1:$PORT/client.zip"
start_nginx "$WORK/mirror" "$PORT" 2 256
wait_for_url "$URL" -r 0-0

OUT=$WORK/out
fresh_out() { rm -rf "$OUT"; mkdir -p "$OUT"; sync; }
cat "$ARCHIVE" >/dev/null  # page cache, for both sides alike

ARCHIVE_SHA=$(openssl dgst -sha256 -r "$ARCHIVE" | cut -d' ' -f1)
# The downloaded archive is a copy in the install folder, as the download leaves it (the install
# removes it when done).
with_partial() { fresh_out; cp "$ARCHIVE" "$OUT/.client-download.partial"; sync; }
tool_extract() { bsdtar -xf "$ARCHIVE" -C "$OUT" && sync -f "$OUT"; }
tool_verify_extract() { openssl dgst -sha256 "$ARCHIVE" >/dev/null && tool_extract; }

LOAD_BEFORE=$(uptime | sed 's/.*load average: //')
CONTENT_BYTES=$(python3 -c "import zipfile; print(sum(i.file_size for i in zipfile.ZipFile('$ARCHIVE').infolist()))")
ours_x=$(best_of fresh_out "$DRIVER" extract "$ARCHIVE" "$OUT")
tool_x=$(best_of fresh_out tool_extract)
ours_v=$(best_of with_partial "$DRIVER" install "$URL" "$OUT" "$ARCHIVE_SHA")
tool_v=$(best_of fresh_out tool_verify_extract)
ours_d=$(best_of fresh_out "$DRIVER" download "$URL" "$OUT")
tool_d=$(best_of fresh_out curl -sf -o "$OUT/client.zip" "$URL")
rm -rf "$OUT"

printf 'load average (1, 5, 15 min) before: %s, after: %s\n' "$LOAD_BEFORE" "$(uptime | sed 's/.*load average: //')"
printf '%-34s %10s %10s %8s\n' "archive: $((ARCHIVE_BYTES >> 20)) MiB, content $((CONTENT_BYTES >> 20)) MiB" "ours (s)" "tool (s)" "ratio"
printf '%-34s %10.2f %10.2f %8s   (%s vs bsdtar -xf, sync)\n' "extraction" "$ours_x" "$tool_x" "$(ratio "$ours_x" "$tool_x")" "$(rate "$CONTENT_BYTES" "$ours_x")"
printf '%-34s %10.2f %10.2f %8s   (vs openssl dgst -sha256, then bsdtar -xf, sync)\n' "verify + extract of a download" "$ours_v" "$tool_v" "$(ratio "$ours_v" "$tool_v")"
printf '%-34s %10.2f %10.2f %8s   (%s vs curl -o; ours also hashes)\n' "download from nginx on loopback" "$ours_d" "$tool_d" "$(ratio "$ours_d" "$tool_d")" "$(rate "$ARCHIVE_BYTES" "$ours_d")"
