#!/usr/bin/env bash
# Installs what building and testing need, from Debian's repositories, only
# when something is missing. The packages are listed in scripts/packages.txt;
# those of a group are installed only when the group is named.
#
#   scripts/install-deps.sh [GROUP...]     e.g. fuzz, valgrind
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=()
while read -r name group _; do
  case $name in '' | '#'*) continue ;; esac
  if [ -n "$group" ]; then
    case " $* " in *" $group "*) ;; *) continue ;; esac
  fi
  packages+=("$name")
done <"$here/scripts/packages.txt"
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
