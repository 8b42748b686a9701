# Shared steps of the benchmark scripts, sourced by them after they set REPO, BUILD, WORK and
# REPEAT: the driver's Release build, nginx serving a folder on loopback, and the timings. The
# scripts first run scripts/install-deps.sh --bench, which installs nginx and the tools they are
# measured against without leaving nginx's own service running.

# build_driver TARGET: a Release build of the benchmark driver TARGET in $BUILD.
build_driver() {
  cmake -S "$REPO" -B "$BUILD" -DBRISVALE_BUILD_UI=OFF -DBRISVALE_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" -j"$(nproc)" --target "$1" >/dev/null
}

# free_port: a TCP port on 127.0.0.1 that nothing listens on now.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# start_nginx ROOT PORT WORKERS CONNECTIONS [HTTP_LINES]: nginx under $WORK/nginx serving ROOT
# on 127.0.0.1:PORT, stopped when the script exits. HTTP_LINES go into its http block. nginx
# runs with "user root;", so this needs root.
start_nginx() {
  local root=$1 port=$2 workers=$3 connections=$4 extra=${5:-}
  mkdir -p "$WORK/nginx/tmp"
  cat >"$WORK/nginx/nginx.conf" <<CONF
user root;
worker_processes $workers;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
events { worker_connections $connections; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $WORK/nginx/tmp/body;
  proxy_temp_path $WORK/nginx/tmp/proxy;
  fastcgi_temp_path $WORK/nginx/tmp/fastcgi;
  uwsgi_temp_path $WORK/nginx/tmp/uwsgi;
  scgi_temp_path $WORK/nginx/tmp/scgi;
  $extra
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$port;
    root $root;
  }
}
CONF
  nginx -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf"
  trap stop_nginx EXIT
}

# stop_nginx: ends the nginx of start_nginx and waits (up to 5 s) until it is gone.
stop_nginx() {
  local pidfile=$WORK/nginx/nginx.pid pid
  [ -f "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  echo "nginx ($pid) did not stop" >&2
}

# wait_for_url URL [CURL_ARGS...]: up to 5 s until URL answers.
wait_for_url() {
  local url=$1; shift
  for _ in $(seq 50); do curl -sf -o /dev/null "$@" "$url" && return 0; sleep 0.1; done
  echo "no answer from $url" >&2
  return 1
}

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

# best_reported PREPARE COMMAND...: the shortest time a driver reported ("elapsed SECONDS") over
# $REPEAT runs.
best_reported() {
  local prepare=$1; shift
  local best=""
  for _ in $(seq "$REPEAT"); do
    eval "$prepare"
    local t
    t=$("$@" | awk '/^elapsed /{print $2}')
    [ -n "$t" ] || { echo "driver failed" >&2; exit 1; }
    best=$(python3 -c "t=$t; b='$best'; print(t if not b or t<float(b) else b)")
  done
  echo "$best"
}

ratio() { python3 -c "print(f'{$1/$2:.2f}')"; }
rate() { python3 -c "print(f'{$1/$2/1e6:.0f} MB/s')"; }
