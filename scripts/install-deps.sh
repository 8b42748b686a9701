#!/usr/bin/env bash
# Installs what building, running and testing the launcher needs on Debian 12. Idempotent: apt
# packages already present are left alone, and npm packages come from the committed lock files.
#   scripts/install-deps.sh          what the build and the tests need
#   scripts/install-deps.sh --bench  that, and the tools the benchmarks (bench/) use
set -euo pipefail
cd "$(dirname "$0")/.."

BENCH=0
for arg in "$@"; do
  case $arg in
    --bench) BENCH=1 ;;
    *) echo "usage: $0 [--bench]" >&2; exit 2 ;;
  esac
done

APT_PACKAGES=(
  build-essential cmake pkg-config git ca-certificates gnupg
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev nlohmann-json3-dev libzip-dev libssl-dev
  libfmt-dev libsecret-1-dev libsodium-dev libbrotli-dev zlib1g-dev libisal-dev libgtest-dev libgmock-dev
  xvfb xauth x11-utils webkit2gtk-driver gnome-keyring dbus dbus-x11 minisign
  curl zip unzip fonts-noto-color-emoji clang-format
  # Mesa's software GL: WebKit's compositor runs on it without a GPU, as the end-to-end test of
  # the look with compositing (WEBKIT_FORCE_COMPOSITING_MODE) has it run.
  libgl1-mesa-dri
)
# Only the benchmarks use these: nginx serves their files, bsdtar (libarchive-tools) and the
# openssl tool are what they are measured against, python3 makes their data, xdotool focuses,
# hides and clicks the window of the idle benchmark.
BENCH_PACKAGES=(nginx libarchive-tools openssl python3 xdotool)
# Packages whose installation enables and starts a system service (nginx: a web server on port
# 80). The benchmarks start their own server on a free loopback port, so none is left running.
SERVICE_PACKAGES=(nginx)
NODE_MAJOR=20

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

wanted=("${APT_PACKAGES[@]}")
((BENCH)) && wanted+=("${BENCH_PACKAGES[@]}")
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

new_services=()
for p in "${SERVICE_PACKAGES[@]}"; do
  [[ " ${missing[*]} " == *" $p "* ]] && new_services+=("$p")
done

# While packages with a service are installed, a policy-rc.d that refuses every start keeps
# their services from starting (a machine's own policy-rc.d is left as it is).
POLICY=/usr/sbin/policy-rc.d
own_policy=0
remove_own_policy() { ((own_policy)) && $SUDO rm -f "$POLICY"; own_policy=0; }
trap remove_own_policy EXIT
if ((${#new_services[@]})) && [ ! -e "$POLICY" ]; then
  printf '#!/bin/sh\n# Written by scripts/install-deps.sh for the length of its install.\nexit 101\n' |
    $SUDO tee "$POLICY" >/dev/null
  own_policy=1
  $SUDO chmod 0755 "$POLICY"
fi

if ((${#missing[@]})); then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
remove_own_policy

# A service installed here is stopped (in case a machine's own policy let it start) and not
# started at boot either. A service that was installed before is the machine's own business.
for service in "${new_services[@]}"; do
  if [ -d /run/systemd/system ]; then
    $SUDO systemctl disable --now "$service.service" >/dev/null 2>&1 || true
  else
    $SUDO service "$service" stop >/dev/null 2>&1 || true
    $SUDO update-rc.d "$service" disable >/dev/null 2>&1 || true
    # systemd's own links, for a later boot with systemd (it needs no running systemd for this).
    command -v systemctl >/dev/null && $SUDO systemctl disable "$service.service" >/dev/null 2>&1 || true
  fi
done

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
