#!/usr/bin/env bash
# Installs what building and testing need, from Debian's repositories, only
# when something is missing. The packages are listed in scripts/packages.txt;
# those of a group are installed only when the group is named.
#
#   scripts/install-deps.sh [GROUP...]     e.g. fuzz, valgrind
set -euo pipefail
source "$(dirname "$0")/lib.sh"

packages=()
while read -r name group _; do
  case $name in '' | '#'*) continue ;; esac
  if [ -n "$group" ]; then
    case " $* " in *" $group "*) ;; *) continue ;; esac
  fi
  packages+=("$name")
done <"$here/scripts/packages.txt"
# The browser edition's page is built with npm, on Debian 12's nodejs 18 or a
# newer Node.js from elsewhere, used as it is (Debian's npm would replace it).
# Its tests run on a newer Node.js that npm installs (see web-node.sh).
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

# A Node.js that cannot build the page is named in one line; the window and
# the tool do not need it, so only the browser edition (web.sh) stops on it.
check_node() { [ -n "${KESTROW_NODE_CHECKED:-}" ] || kestrow_node_problem || true; }
trap check_node EXIT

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
