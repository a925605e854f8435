#!/usr/bin/env bash
# Usage: lintian_test.sh BUILD_DIR
# Builds the Debian package from BUILD_DIR (already built: cpack first runs
# its build, which then has nothing to do) into a scratch
# folder and checks it as a Debian packager would: lintian --pedantic, with
# no error and no warning allowed (information and pedantic notes are shown).
# Exit 77 (skipped) without lintian or cpack's Debian tools.
set -euo pipefail
build=$1
command -v lintian >/dev/null || { echo "no lintian"; exit 77; }
command -v dpkg-deb >/dev/null || { echo "no dpkg-deb"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" ||
  { cat "$work/cpack.log"; exit 1; }
debs=("$work"/kestrowmanda_*.deb)
[ -f "${debs[0]}" ] || { cat "$work/cpack.log"; echo "cpack made no package"; exit 1; }
dpkg-deb --field "${debs[0]}" Package Version Homepage Maintainer Depends
# lintian refuses nothing when run as root, but says so on standard error.
lintian --pedantic --info --display-experimental --fail-on error,warning "${debs[0]}" 2> >(grep -v 'root privileges' >&2)
