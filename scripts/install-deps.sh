#!/usr/bin/env bash
# Installs what building, running and testing the launcher needs on Debian 12. Idempotent: apt
# packages already present are left alone, and npm packages come from the committed lock files.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev nlohmann-json3-dev libzip-dev libssl-dev
  libfmt-dev libsecret-1-dev libsodium-dev libbrotli-dev libgtest-dev libgmock-dev
  nodejs npm
  xvfb xauth webkit2gtk-driver gnome-keyring dbus dbus-x11 minisign
  nginx libarchive-tools curl zip unzip
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

for dir in ui tests; do
  if [ -f "$dir/package-lock.json" ]; then
    if [ ! -d "$dir/node_modules" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
      (cd "$dir" && npm ci --no-audit --no-fund)
    fi
  fi
done
