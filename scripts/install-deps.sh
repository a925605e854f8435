#!/usr/bin/env bash
# Installs what building and testing need, from Debian's repositories, only
# when something is missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev
  qt6-translations-l10n
  nlohmann-json3-dev
  libgtest-dev libgmock-dev
  libbenchmark-dev zlib1g-dev
  fonts-ipafont-gothic
  xvfb xauth
  qt6-wayland weston
  appstream desktop-file-utils
  man-db
  emscripten chromium
)
# The browser edition's page is built with npm; a Node.js from elsewhere is
# used as it is (Debian's npm would replace it).
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
