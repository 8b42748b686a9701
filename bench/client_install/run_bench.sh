#!/usr/bin/env bash
# Base-client benchmark: a seeded archive of about 2 GiB (half incompressible, half text-like,
# plus 2,000 small files), measured against the plain tools doing the same work:
#   extraction of the archive          / bsdtar -xf of the same archive
#   download from nginx on loopback    / curl -o of the same address (our side also hashes)
# Each timing is the best of $REPEAT runs. Run from anywhere as root (nginx runs with
# "user root;"). Work files go to $BENCH_WORK (default /tmp/brisvale-client-bench).
set -euo pipefail

REPO=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$REPO/build-bench}
WORK=${BENCH_WORK:-/tmp/brisvale-client-bench}
REPEAT=${REPEAT:-3}
SIZE_MIB=${ARCHIVE_MIB:-2048}

cmake -S "$REPO" -B "$BUILD" -DBRISVALE_BUILD_UI=OFF -DBRISVALE_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target client_install_bench_driver >/dev/null
DRIVER=$BUILD/bench/client_install/client_install_bench_driver

mkdir -p "$WORK/mirror" "$WORK/nginx/tmp"
ARCHIVE=$WORK/mirror/client.zip
if [ ! -f "$ARCHIVE" ] || [ "$(cat "$WORK/mirror/size" 2>/dev/null)" != "$SIZE_MIB" ]; then
  echo "making the seeded archive ($SIZE_MIB MiB of content) ..."
  python3 "$REPO/bench/client_install/make_archive.py" "$ARCHIVE" "$SIZE_MIB" >/dev/null
  echo "$SIZE_MIB" >"$WORK/mirror/size"
fi
ARCHIVE_BYTES=$(stat -c %s "$ARCHIVE")

PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
URL="http://127.0.0.1:$PORT/client.zip"
cat >"$WORK/nginx/nginx.conf" <<CONF
user root;
worker_processes 2;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $WORK/nginx/tmp/body;
  proxy_temp_path $WORK/nginx/tmp/proxy;
  fastcgi_temp_path $WORK/nginx/tmp/fastcgi;
  uwsgi_temp_path $WORK/nginx/tmp/uwsgi;
  scgi_temp_path $WORK/nginx/tmp/scgi;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$PORT;
    root $WORK/mirror;
  }
}
CONF
nginx -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf"
stop_nginx() { [ -f "$WORK/nginx/nginx.pid" ] && kill "$(cat "$WORK/nginx/nginx.pid")" 2>/dev/null || true; }
trap stop_nginx EXIT
for _ in $(seq 50); do curl -sf -o /dev/null -r 0-0 "$URL" && break; sleep 0.1; done

now() { date +%s.%N; }
# best_of PREPARE COMMAND...: the shortest wall time of $REPEAT runs, in seconds; PREPARE is
# evaluated before each run and not timed.
best_of() {
  local prepare=$1; shift
  local best=""
  for _ in $(seq "$REPEAT"); do
    eval "$prepare"
    local t0 t1
    t0=$(now); "$@" >/dev/null; t1=$(now)
    best=$(python3 -c "t=$t1-$t0; b='$best'; print(t if not b or t<float(b) else b)")
  done
  echo "$best"
}
ratio() { python3 -c "print(f'{$1/$2:.2f}')"; }
rate() { python3 -c "print(f'{$1/$2/1e6:.0f} MB/s')"; }

OUT=$WORK/out
fresh_out() { rm -rf "$OUT"; mkdir -p "$OUT"; sync; }
cat "$ARCHIVE" >/dev/null  # page cache, for both sides alike

CONTENT_BYTES=$(python3 -c "import zipfile; print(sum(i.file_size for i in zipfile.ZipFile('$ARCHIVE').infolist()))")
ours_x=$(best_of fresh_out "$DRIVER" extract "$ARCHIVE" "$OUT")
tool_x=$(best_of fresh_out bsdtar -xf "$ARCHIVE" -C "$OUT")
ours_d=$(best_of fresh_out "$DRIVER" download "$URL" "$OUT")
tool_d=$(best_of fresh_out curl -sf -o "$OUT/client.zip" "$URL")
rm -rf "$OUT"

printf '%-34s %10s %10s %8s\n' "archive: $((ARCHIVE_BYTES >> 20)) MiB, content $((CONTENT_BYTES >> 20)) MiB" "ours (s)" "tool (s)" "ratio"
printf '%-34s %10.2f %10.2f %8s   (%s vs bsdtar -xf)\n' "extraction" "$ours_x" "$tool_x" "$(ratio "$ours_x" "$tool_x")" "$(rate "$CONTENT_BYTES" "$ours_x")"
printf '%-34s %10.2f %10.2f %8s   (%s vs curl -o; ours also hashes)\n' "download from nginx on loopback" "$ours_d" "$tool_d" "$(ratio "$ours_d" "$tool_d")" "$(rate "$ARCHIVE_BYTES" "$ours_d")"
