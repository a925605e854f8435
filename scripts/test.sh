#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=${KESTROW_BUILD_DIR:-$here/build}
"$here/scripts/install-deps.sh"
KESTROW_BUILD_DIR="$build" "$here/scripts/build.sh"
# A run that finds no test fails: a build configured without its tests must
# not pass for a green one. One test a job: the window tests type and click
# at a person's speed against real timers, and a machine asked for more than
# it has makes them miss the timers they check.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" --timeout 300
