#!/usr/bin/env bash
# Tries the whole launcher on this machine against loopback stand-ins, in one command:
#   ui/scripts/try-local.sh
# Builds the launcher with the test UI (build-try/), starts the fixture web site on
# 127.0.0.1:8787 and the test patch mirror on 127.0.0.1:8788 (the test UI's built-in addresses),
# prepares a sparse fake client and runs the launcher with a fake Wine. Sign in as aria /
# "correct horse battery" (or bram / "s3cret-pass-äöü", code 246810); on Play pick the folder
# printed below with "I already have WoW". Everything it starts ends when the launcher closes.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build="$repo/build-try"
work=$(mktemp -d /tmp/brisvale-try-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

cmake -S "$repo" -B "$build" -DBRISVALE_UI_TEST_BUILD=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target brisvale-launcher brisvale-test-mirror

# The mirror: a manifest and two small patch files.
mirror="$work/mirror"
mkdir -p "$mirror/manifests" "$mirror/files/Data/enGB"
head -c 3145728 /dev/zero | tr '\0' 'a' >"$mirror/files/Data/patch-4.MPQ"
head -c 1048576 /dev/zero | tr '\0' 'b' >"$mirror/files/Data/enGB/patch-enGB-4.MPQ"
entry() { # path locale
  local f="$mirror/files/$1"
  printf '{"path":"%s","size":%d,"sha256":"%s","url":"http://127.0.0.1:8788/files/%s"%s}' \
    "$1" "$(stat -c %s "$f")" "$(sha256sum "$f" | cut -d' ' -f1)" "$1" "${2:+,\"locale\":\"$2\"}"
}
printf '{"expansion":"cata","version":"15595-local","files":[%s,%s],"deletions":[]}\n' \
  "$(entry Data/patch-4.MPQ)" "$(entry Data/enGB/patch-enGB-4.MPQ enGB)" >"$mirror/manifests/cata.json"

# A client folder: Wow.exe and more than 5 GiB of sparse Data files that take no disk.
client="$work/World of Warcraft"
mkdir -p "$client/Data/enGB" "$client/WTF"
printf 'MZ' >"$client/Wow.exe"
truncate -s 3G "$client/Data/art.MPQ"
truncate -s 3G "$client/Data/world.MPQ"
printf 'set realmlist old.example.org\n' >"$client/Data/enGB/realmlist.wtf"
printf 'SET locale "enUS"\n' >"$client/WTF/Config.wtf"

node "$repo/tests/fixture-site/server.mjs" --port 8787 &
pids+=($!)
"$build/tests/brisvale-test-mirror" "$mirror" 8788 &
pids+=($!)
sleep 0.5

echo
echo "Fixture site: http://127.0.0.1:8787   mirror: http://127.0.0.1:8788"
echo "Client folder to pick: $client"
echo
WINE="$repo/tests/support/fake-wine.sh" FAKE_WINE_SECONDS=40 FAKE_WINE_LOG="$work/wine.log" "$build/brisvale-launcher"
