#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=${KESTROW_BUILD_DIR:-$here/build}
"$here/scripts/install-deps.sh"
KESTROW_BUILD_DIR="$build" "$here/scripts/build.sh"
# A run that finds no test fails: a build configured without its tests must
# not pass for a green one. Two tests a job: most of the suite's time is
# spent in browsers and windows waiting on a page, a timer or another
# process, which left a third of each processor idle at one test a job.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$((jobs * 2))" --timeout 300
