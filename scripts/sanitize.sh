#!/usr/bin/env bash
# Builds the whole test suite with clang's AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (or $KESTROW_ASAN_BUILD_DIR), the
# fuzz targets among it (scripts/fuzz.sh runs them), and runs the tests; the
# first error stops the test that hit it and fails the run. The window tests
# run under the offscreen platform. Leaks reported inside the Qt libraries
# themselves are suppressed (scripts/lsan-qt.supp); ours are not.
#
#   scripts/sanitize.sh [GUI]     GUI: ON (default) or OFF, as KESTROW_BUILD_GUI
set -euo pipefail
source "$(dirname "$0")/lib.sh"
gui=${1:-ON}
case $gui in ON | OFF) ;; *) echo "usage: $0 [ON|OFF]" >&2; exit 2 ;; esac
build=${KESTROW_ASAN_BUILD_DIR:-$here/build-asan}

"$here/scripts/install-deps.sh" clang

kestrow_configure asan "$build" -DKESTROW_BUILD_GUI="$gui"

# Also for the test discovery that runs the test programs during the build.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/scripts/lsan-qt.supp:print_suppressions=0}
export QT_QPA_PLATFORM=offscreen

kestrow_build "$build"
# The packaging tests check the package, not the code; the corpus replays run
# in fuzz.sh under the same sanitizers; the window input test's X11 run is the
# offscreen run's code again: all three are left out here.
# One test more than there are cores: see test.sh.
ctest --test-dir "$build" --output-on-failure --no-tests=error -LE '^(packaging|corpus|x11)$' -j"$((jobs + 1))" --timeout 600
