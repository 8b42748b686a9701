#!/bin/sh
# Runs a command inside a private D-Bus session with its own unlocked gnome-keyring, in a
# temporary home, so that credential-store tests never see the user's own keyring.
#   with-keyring.sh [--no-keyring] <program> [args...]
# The keyring is unlocked with a throw-away password (an empty one would make the daemon prompt).
# --no-keyring starts no keyring: the session bus alone, for a test that puts its own stand-in of
# the Secret Service on it.
set -eu
keyring=yes
if [ "${1:-}" = "--no-keyring" ]; then
  keyring=no
  shift
fi
[ $# -ge 1 ] || { echo "usage: $0 [--no-keyring] <program> [args...]" >&2; exit 2; }

home=$(mktemp -d "${TMPDIR:-/tmp}/brisvale-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -p "$home/.cache" "$home/data" "$home/config" "$home/runtime"
chmod 700 "$home/runtime"

status=0
env -u DISPLAY -u WAYLAND_DISPLAY \
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/.cache" \
  XDG_RUNTIME_DIR="$home/runtime" BRISVALE_PRIVATE_KEYRING=1 BRISVALE_START_KEYRING="$keyring" \
  dbus-run-session -- sh -c '
    if [ "$BRISVALE_START_KEYRING" = yes ]; then
      printf "%s" "brisvale-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 3
    fi
    unset BRISVALE_START_KEYRING
    exec "$@"
  ' sh "$@" || status=$?
exit "$status"
