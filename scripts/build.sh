#!/usr/bin/env bash
# Configures (preset "default") and builds into build/ (or $KESTROW_BUILD_DIR).
# Arguments go to CMake's configure step.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=${KESTROW_BUILD_DIR:-$here/build}
kestrow_configure default "$build" "$@"
kestrow_build "$build"
