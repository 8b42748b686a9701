#!/usr/bin/env bash
# Installs what building, running and testing the launcher needs on Debian 12. Idempotent: apt
# packages already present are left alone, and npm packages come from the committed lock files.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config git ca-certificates gnupg
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev nlohmann-json3-dev libzip-dev libssl-dev
  libfmt-dev libsecret-1-dev libsodium-dev libbrotli-dev zlib1g-dev libisal-dev libgtest-dev libgmock-dev
  xvfb xauth x11-utils webkit2gtk-driver gnome-keyring dbus dbus-x11 minisign
  nginx libarchive-tools curl zip unzip fonts-noto-color-emoji
)
NODE_MAJOR=20

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The UI's tool chain (Vite, Vitest, TypeScript) needs Node.js 20 or newer; Debian 12 carries 18,
# so an older or missing Node.js is replaced from the NodeSource repository (which brings npm).
node_major() { node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0; }
if [ "$(node_major)" -lt "$NODE_MAJOR" ] || ! command -v npm >/dev/null; then
  $SUDO install -d -m 0755 /etc/apt/keyrings
  curl -fsSL https://deb.nodesource.com/gpgkey/nodesource-repo.gpg.key |
    $SUDO gpg --dearmor --yes -o /etc/apt/keyrings/nodesource.gpg
  echo "deb [signed-by=/etc/apt/keyrings/nodesource.gpg] https://deb.nodesource.com/node_${NODE_MAJOR}.x nodistro main" |
    $SUDO tee /etc/apt/sources.list.d/nodesource.list >/dev/null
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y nodejs
fi

for dir in ui tests; do
  if [ -f "$dir/package-lock.json" ]; then
    if [ ! -d "$dir/node_modules" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
      (cd "$dir" && npm ci --no-audit --no-fund)
    fi
  fi
done
