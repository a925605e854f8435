#!/usr/bin/env bash
# Installs what is missing, builds, and opens a copy of the demo save, so the
# shipped demo never changes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=${KESTROW_BUILD_DIR:-$here/build}
"$here/scripts/install-deps.sh"
KESTROW_BUILD_DIR="$build" "$here/scripts/build.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrowmanda-demo.XXXXXX")
cp "$build/demo/demo.sav" "$work/demo.sav"
echo "Demo save copied to $work/demo.sav"
exec "$build/src/app/kestrowmanda-editor" "$work/demo.sav"
