#!/usr/bin/env bash
# Checks a core-only build tree (format and fields, what the browser edition
# links): both libraries were made, and neither storage nor Qt came into it.
# The browser edition's WebAssembly build is such a tree (web.sh configures it
# with -DKESTROW_CORE_ONLY=ON under emscripten, whose sysroot holds neither Qt
# nor anything else of the system), so the test looks at that one instead of
# compiling the core once more. With --build it configures the core-only
# preset into BUILD_DIR and builds it first.
#
#   core_only_build.sh [--build] BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
if [ "${1:-}" = "--build" ]; then
  shift
  kestrow_configure core-only "${1:?usage: core_only_build.sh [--build] BUILD_DIR}"
  kestrow_build "$1"
fi
build=${1:?usage: core_only_build.sh [--build] BUILD_DIR}
grep -q '^KESTROW_CORE_ONLY:BOOL=ON$' "$build/CMakeCache.txt" || { echo "$build is no core-only build" >&2; exit 1; }
for lib in src/format/libkestrow_format.a src/fields/libkestrow_fields.a; do
  [ -f "$build/$lib" ] || { echo "core-only build made no $lib" >&2; exit 1; }
done
if [ -e "$build/src/storage" ] || grep -q '^Qt6_DIR:PATH=/' "$build/CMakeCache.txt"; then
  echo "core-only build configured storage or found Qt" >&2
  exit 1
fi
echo "format and fields built alone in $build"
