#!/usr/bin/env bash
# Runs the whole launcher on this machine against loopback stand-ins of the server, in one command:
#   scripts/try-local.sh
# Installs what is missing (scripts/install-deps.sh), builds the launcher with the test UI into
# build-try/, starts the fixture web site on 127.0.0.1:8787 and the test patch mirror on
# 127.0.0.1:8788 (the test UI's built-in addresses), prepares a sparse fake client and a small
# base-client archive on the mirror, whose SHA-256 the test UI is built with, and runs the
# launcher with a fake Wine. Sign in as aria / "correct horse battery" (or bram /
# "s3cret-pass-äöü", code 246810); on Play take either road: "I already have WoW" with the client
# folder printed below, or "Install WoW for me" with the empty folder printed below. The launcher
# keeps its data and logs in a temporary folder, so a try leaves those of an installed launcher
# alone; everything it starts and writes goes when the launcher closes.
# JOBS sets the build's parallel jobs (default: the number of processors).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build-try"
site_port=8787
mirror_port=8788

"$repo/scripts/install-deps.sh"

work=$(mktemp -d /tmp/brisvale-try-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until the program started last prints a line matching $2 into $1; fails when it ends first.
wait_for_line() {
  local out=$1 pattern=$2 pid=${pids[-1]}
  until grep -q "$pattern" "$out" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$3 did not start:" >&2
      cat "$out" >&2
      exit 1
    fi
    sleep 0.1
  done
}

# The files every client folder here starts with: Wow.exe, a realm list and settings.
client_basics() { # folder
  mkdir -p "$1/Data/enGB" "$1/WTF"
  printf 'MZ' >"$1/Wow.exe"
  printf 'set realmlist old.example.org\n' >"$1/Data/enGB/realmlist.wtf"
  printf 'SET locale "enUS"\n' >"$1/WTF/Config.wtf"
}

# The mirror: a manifest and two small patch files, and the base client's archive.
mirror="$work/mirror"
mkdir -p "$mirror/manifests" "$mirror/files/Data/enGB" "$mirror/cata"
head -c 3145728 /dev/zero | tr '\0' 'a' >"$mirror/files/Data/patch-4.MPQ"
head -c 1048576 /dev/zero | tr '\0' 'b' >"$mirror/files/Data/enGB/patch-enGB-4.MPQ"
entry() { # path locale
  local f="$mirror/files/$1"
  printf '{"path":"%s","size":%d,"sha256":"%s","url":"http://127.0.0.1:%d/files/%s"%s}' \
    "$1" "$(stat -c %s "$f")" "$(sha256sum "$f" | cut -d' ' -f1)" "$mirror_port" "$1" "${2:+,\"locale\":\"$2\"}"
}
printf '{"expansion":"cata","version":"15595-local","files":[%s,%s],"deletions":[]}\n' \
  "$(entry Data/patch-4.MPQ)" "$(entry Data/enGB/patch-enGB-4.MPQ enGB)" >"$mirror/manifests/cata.json"

# The archive holds a small client. Its bytes are the same on every try (fixed contents, times,
# modes and order; no extra attributes), so the digest the UI is built with stays the same and a
# second try builds nothing again.
packed="$work/archive"
client_basics "$packed"
head -c 65536 /dev/zero | tr '\0' 'c' >"$packed/Data/common.MPQ"
packed_files=(Wow.exe Data/common.MPQ Data/enGB/realmlist.wtf WTF/Config.wtf)
(cd "$packed" && chmod 644 "${packed_files[@]}" && touch -d '2024-01-01 00:00:00 UTC' "${packed_files[@]}" &&
  TZ=UTC zip -q -X -D "$mirror/cata/brisvale-cata-base-client.zip" "${packed_files[@]}")
archive_sha256=$(sha256sum "$mirror/cata/brisvale-cata-base-client.zip" | cut -d' ' -f1)

cmake -S "$repo" -B "$build" -DBRISVALE_UI_TEST_BUILD=ON -DBRISVALE_CLIENT_SHA256="$archive_sha256" >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target brisvale-launcher brisvale-test-mirror

# A client folder: Wow.exe and more than 5 GiB of sparse Data files that take no disk.
client="$work/World of Warcraft"
client_basics "$client"
truncate -s 3G "$client/Data/art.MPQ"
truncate -s 3G "$client/Data/world.MPQ"

# An empty folder to install into.
install_into="$work/Brisvale"
mkdir "$install_into"

node "$repo/tests/fixture-site/server.mjs" --port "$site_port" >"$work/site.out" 2>&1 &
pids+=($!)
wait_for_line "$work/site.out" '"port"' "the fixture site (port $site_port)"
"$build/tests/brisvale-test-mirror" "$mirror" "$mirror_port" >"$work/mirror.out" 2>&1 &
pids+=($!)
wait_for_line "$work/mirror.out" 'listening on' "the test mirror (port $mirror_port)"

echo
echo "Fixture site: http://127.0.0.1:$site_port   mirror: http://127.0.0.1:$mirror_port"
echo "Sign in as aria / correct horse battery  (or bram / s3cret-pass-äöü, code 246810)"
echo "\"I already have WoW\": pick $client"
echo "\"Install WoW for me\": pick $install_into"
echo
XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" APPDATA="$work/appdata" \
  WINE="$repo/tests/support/fake-wine.sh" FAKE_WINE_SECONDS=40 FAKE_WINE_LOG="$work/wine.log" \
  "$build/brisvale-launcher"
