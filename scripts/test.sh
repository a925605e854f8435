#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=${KESTROW_BUILD_DIR:-$here/build}
"$here/scripts/install-deps.sh"
KESTROW_BUILD_DIR="$build" "$here/scripts/build.sh"
# A run that finds no test fails: a build configured without its tests must
# not pass for a green one. One test more than there are cores: most tests
# wait for a browser, a process or a timer part of the time, and one more
# keeps the cores busy meanwhile. The browser tests, the bulk of the work,
# run at a lower priority (tests/web), so that the window tests, which type
# and click at a person's speed against real timers, are not starved.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$((jobs + 1))" --timeout 300
