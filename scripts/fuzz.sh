#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer into build-fuzz/ (or
# $KESTROW_FUZZ_BUILD_DIR), the whole core instrumented and built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs each target for a
# bounded time from the committed seed corpus. Fails when a target crashes or
# an invariant breaks; the input that did it is left in build-fuzz/artifacts/.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     default 60
#
# New inputs a run finds go to build-fuzz/corpus/, never into the repository;
# later runs start from them too.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${KESTROW_FUZZ_BUILD_DIR:-$here/build-fuzz}
case $seconds in '' | *[!0-9]*) echo "usage: $0 [SECONDS_PER_TARGET]" >&2; exit 2 ;; esac

packages=(cmake make clang-14 libclang-rt-14-dev nlohmann-json3-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Assertions stay on: a failed assert is a finding too.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$here" -B "$build" \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
  -DKESTROW_BUILD_GUI=OFF -DKESTROW_BUILD_TESTS=OFF -DKESTROW_BUILD_BENCH=OFF \
  -DKESTROW_BUILD_FUZZ=ON -DKESTROW_LIBFUZZER=ON >/dev/null
cmake --build "$build" --target fuzzers -j2

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
mkdir -p "$build/artifacts"
failed=()
while read -r target corpus; do
  [ -n "$target" ] || continue
  work="$build/corpus/$corpus"
  mkdir -p "$work"
  echo "== $target: ${seconds}s from fuzz/corpus/$corpus"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
      -use_value_profile=1 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      "$work" "$here/fuzz/corpus/$corpus"; then
    failed+=("$target")
  fi
done <"$build/fuzz/targets.txt"

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found a problem in: ${failed[*]} (inputs in $build/artifacts)" >&2
  exit 1
fi
echo "fuzzing: no problem found"
