#!/usr/bin/env bash
# Runs every window test program once under valgrind's memcheck on the
# offscreen platform. Any invalid access, use of uninitialised memory or leak
# (definite or possible) fails the run; errors that lie wholly inside Qt and
# the libraries under it are suppressed (scripts/valgrind-qt.supp), ours are
# not. The programs run directly rather than through CTest, whose time limits
# are set for full speed; each one's test output and valgrind report are kept
# in BUILD_DIR/valgrind/.
#
#   scripts/valgrind-gui.sh [BUILD_DIR [TESTS]]
#
# BUILD_DIR: a build directory to reuse (configured already, or configured
# here); without it, or when empty, build-valgrind/ (or
# $KESTROW_VALGRIND_BUILD_DIR). Either way the window tests in it are brought
# up to date first. A sanitizer build cannot be used: its run-time and
# valgrind's both replace the allocator. TESTS: a regular expression that
# picks the test programs to run again, as CTest's -R takes it (all gui_ ones
# by default).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
if [[ $# -gt 2 ]]; then
  echo "usage: $0 [BUILD_DIR [TESTS]]" >&2
  exit 2
fi
build=${1:-${KESTROW_VALGRIND_BUILD_DIR:-$here/build-valgrind}}
build=$(realpath -m "$build")  # the programs run from their own directories
pick=${2:-}
"$here/scripts/install-deps.sh" valgrind

if [[ ! -f $build/CMakeCache.txt ]]; then
  kestrow_configure valgrind "$build"
fi
if grep -q -- '-fsanitize' "$build/CMakeCache.txt"; then
  echo "$0: $build is a sanitizer build; give a plain one" >&2
  exit 2
fi

# An _x11 test runs under Xvfb a program that is here already under its own name.
mapfile -t tests < <(ctest --test-dir "$build" -N -R "${pick:-^gui_}" | sed -n 's/^ *Test *#[0-9]*: *\(gui_[A-Za-z0-9_]*\)$/\1/p' |
                     grep -v '_x11$')
if [[ ${#tests[@]} -eq 0 ]]; then
  echo "$0: no window tests in $build (built with KESTROW_BUILD_GUI=OFF?)" >&2
  exit 2
fi
kestrow_build "$build" "${tests[@]}"

export QT_QPA_PLATFORM=offscreen
# Qt compiles regular expressions to machine code with PCRE2's JIT, code that
# valgrind cannot attribute and reports as uninitialised reads; interpreted,
# they are checked like everything else.
export QT_ENABLE_REGEXP_JIT=0
logs=$build/valgrind
mkdir -p "$logs"

failed=()
started=$SECONDS
for test in "${tests[@]}"; do
  program=$build/tests/gui/$test
  begin=$SECONDS
  # Run from the build directory of the tests, as CTest runs them.
  if (cd "$build/tests/gui" &&
      valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --num-callers=40 \
        --suppressions="$here/scripts/valgrind-qt.supp" --log-file="$logs/$test.valgrind" \
        "$program" >"$logs/$test.out" 2>&1); then
    echo "$test: no errors ($((SECONDS - begin)) s)"
  else
    status=$?
    echo "$test: FAILED, exit code $status ($((SECONDS - begin)) s)"
    grep -E '^(FAIL|QFATAL)' "$logs/$test.out" || true
    # The report without its banner, when valgrind found something.
    grep -q 'ERROR SUMMARY: [1-9]' "$logs/$test.valgrind" && sed -n '/^==[0-9]*== $/,$p' "$logs/$test.valgrind"
    failed+=("$test")
  fi
done

echo "valgrind: ${#tests[@]} test programs in $((SECONDS - started)) s; logs in $logs"
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "valgrind: failed: ${failed[*]}" >&2
  exit 1
fi
