#!/usr/bin/env bash
# Installs what building and testing need, from Debian's repositories, only
# when something is missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev qt6-svg-dev
  qt6-translations-l10n
  nlohmann-json3-dev
  libgtest-dev libgmock-dev
  libbenchmark-dev zlib1g-dev
  fonts-ipafont-gothic
  xvfb xauth
  qt6-wayland weston
  appstream desktop-file-utils
  shared-mime-info libglib2.0-bin lintian
  man-db
)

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
