#!/usr/bin/env bash
# The browser edition: builds the WebAssembly core and the page into
# build-web/site/ and serves it on http://127.0.0.1:8080/ (KESTROW_WEB_PORT for
# another port). With --build it only builds.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
out=${KESTROW_WEB_BUILD_DIR:-$here/build-web}
web=$here/src/web

KESTROW_NODE_CHECKED=1 "$here/scripts/install-deps.sh"
! kestrow_node_problem || exit 1
# Debian's emscripten runs its JavaScript helpers with whatever node is first
# on the path; one not built by Debian does not look in /usr/share/nodejs.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The npm packages exactly as the lock file pins them, again whenever it
# changes. npm's warnings stay visible: under Node.js 18 it names Playwright
# as wanting 20, which is the one its tests run on (see web-node.sh).
if [ ! -f "$web/node_modules/.package-lock.json" ] || [ "$web/package-lock.json" -nt "$web/node_modules/.package-lock.json" ]; then
  (cd "$web" && npm ci --no-audit --no-fund)
fi

if [ ! -f "$out/wasm/CMakeCache.txt" ]; then
  emcmake cmake -S "$here" -B "$out/wasm" -G Ninja -DKESTROW_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
fi
cmake --build "$out/wasm" --target kestrow_core_web -j"$jobs"
node "$web/build.mjs" "$out/wasm/src/web" "$out/site"

if [ "${1:-}" = "--build" ]; then
  exit 0
fi
exec node "$web/serve.mjs" "$out/site" "${KESTROW_WEB_PORT:-8080}"
