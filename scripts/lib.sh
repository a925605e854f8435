# What the scripts share, sourced by each: configuring from a preset of
# CMakePresets.json (the one place that holds the build options) and building
# with one number of jobs.
#
# KESTROW_CI set (as .ci/run does): a preset's ci- variant is used where there
# is one, the same build with warnings as errors. KESTROW_JOBS: parallel jobs
# for building and testing, the number of processors by default. ccache
# compiles when it is installed.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${KESTROW_JOBS:-$(nproc)}
# ccache keys the paths relative to the checkout and leaves the build folder
# out, so that another checkout of the same sources (a fresh clone, a second
# worktree) reuses what one compiled instead of compiling it all again. The
# debug information then names the folder of the compile that was kept.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$here}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# The test programs include a precompiled header, which ccache caches only
# when told that the header's build time and its macros may be trusted to
# come from the same sources as its key.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# Depend mode: ccache takes the headers a compile read from the compiler's
# own dependency list (-MD, which Ninja has it write) instead of running the
# preprocessor first, which on an empty cache (a fresh machine) added a fifth
# to every compile: the window's and the tool's libraries took 48 s so, 40 s
# in depend mode and 38 s without ccache.
export CCACHE_DEPEND=${CCACHE_DEPEND:-true}

# kestrow_configure PRESET BUILD_DIR [CMAKE_ARGUMENTS...]
kestrow_configure() {
  local preset=$1 build=$2
  shift 2
  if [ -n "${KESTROW_CI:-}" ] && grep -q "\"name\": \"ci-$preset\"" "$here/CMakePresets.json"; then
    preset=ci-$preset
  fi
  # A folder configured before the presets named Ninja holds Makefiles:
  # CMake refuses another generator there, so it starts that folder anew.
  if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  fi
  local launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  (cd "$here" && cmake --preset "$preset" -B "$build" "${launcher[@]}" "$@" >/dev/null)
}

# kestrow_build BUILD_DIR [TARGET...]
kestrow_build() {
  local build=$1
  shift
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake --build "$build" -j"$jobs" "${targets[@]}"
}

# kestrow_node_problem: says in one line, on standard error, what is wrong with
# the Node.js that builds the page (Debian 12's nodejs 18 is enough; its tests
# bring a newer one of their own, see web-node.sh) and fails; silent when it
# fits.
kestrow_node_problem() {
  local node version
  node=$(command -v node || true)
  version=$([ -z "$node" ] || node -p 'process.versions.node' 2>/dev/null || true)
  if [ -z "$node" ] || ! command -v npm >/dev/null; then
    echo "The browser edition needs Node.js 18 or newer and npm, found ${node:-no node}${node:+ without npm}:" \
      "run 'bash scripts/install-deps.sh' (it installs Debian's nodejs and npm)" >&2
  elif ! [ "${version%%.*}" -ge 18 ] 2>/dev/null; then
    echo "The browser edition needs Node.js 18 or newer, found ${version:-an unknown version} at $node:" \
      "remove it (or take it off PATH) so that Debian's nodejs 18 is used, or put a newer one first on PATH" >&2
  else
    return 1
  fi
  return 0
}
