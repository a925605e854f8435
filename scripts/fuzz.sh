#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer in the sanitizer build,
# build-asan/ (or $KESTROW_ASAN_BUILD_DIR), whose core carries the fuzzer's
# coverage instrumentation under AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/sanitize.sh builds them there too, so after it nothing is compiled
# again), and runs each target for a bounded time from the committed seed
# corpus. Fails when a target crashes or an invariant breaks; the input that
# did it is left in build-asan/artifacts/.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     default 60
#
# New inputs a run finds go to build-asan/corpus/, never into the repository;
# later runs start from them too.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
seconds=${1:-60}
build=${KESTROW_ASAN_BUILD_DIR:-$here/build-asan}
case $seconds in '' | *[!0-9]*) echo "usage: $0 [SECONDS_PER_TARGET]" >&2; exit 2 ;; esac

"$here/scripts/install-deps.sh" clang
kestrow_configure asan "$build"
kestrow_build "$build" fuzzers

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
mkdir -p "$build/artifacts" "$build/logs"
# Each target is one process on one core: up to $jobs of them run side by
# side, each for the whole time, and their reports are printed in turn.
fuzz_one() {
  local target=$1 corpus=$2 work="$build/corpus/$2"
  mkdir -p "$work"
  echo "== $target: ${seconds}s from fuzz/corpus/$corpus"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
    -use_value_profile=1 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$work" "$here/fuzz/corpus/$corpus"
}
targets=()
corpora=()
while read -r target corpus; do
  [ -z "$target" ] || { targets+=("$target"); corpora+=("$corpus"); }
done <"$build/fuzz/targets.txt"
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz target was built" >&2; exit 1; }

failed=()
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
  pids=()
  for ((i = first; i < first + jobs && i < ${#targets[@]}; i++)); do
    fuzz_one "${targets[$i]}" "${corpora[$i]}" >"$build/logs/${targets[$i]}.log" 2>&1 &
    pids+=($!)
  done
  for ((i = first; i < first + ${#pids[@]}; i++)); do
    status=0
    wait "${pids[$((i - first))]}" || status=$?
    cat "$build/logs/${targets[$i]}.log"
    [ "$status" -eq 0 ] || failed+=("${targets[$i]}")
  done
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found a problem in: ${failed[*]} (inputs in $build/artifacts)" >&2
  exit 1
fi
echo "fuzzing: no problem found"
