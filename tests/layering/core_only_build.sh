#!/usr/bin/env bash
# Configures the core-only preset (format and fields, what the browser edition
# links) into BUILD_DIR and builds it; neither Qt nor storage may come into it.
# Fails when those layers need anything beyond the standard library to build.
#
#   core_only_build.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
build=${1:?usage: core_only_build.sh BUILD_DIR}
kestrow_configure core-only "$build"
kestrow_build "$build"
for lib in src/format/libkestrow_format.a src/fields/libkestrow_fields.a; do
  [ -f "$build/$lib" ] || { echo "core-only build made no $lib" >&2; exit 1; }
done
if [ -e "$build/src/storage" ] || grep -q '^Qt6_DIR:PATH=/' "$build/CMakeCache.txt"; then
  echo "core-only build configured storage or found Qt" >&2
  exit 1
fi
echo "format and fields built alone in $build"
