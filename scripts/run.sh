#!/usr/bin/env bash
# Installs what is missing, builds, and opens a copy of the demo save, so the
# shipped demo never changes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=${KESTROW_BUILD_DIR:-$here/build}
"$here/scripts/install-deps.sh"
KESTROW_BUILD_DIR="$build" "$here/scripts/build.sh"
# The window needs a display to open on; said once the build (and with it
# xvfb-run, which install-deps.sh installs) is there.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: the editor's window needs a graphical session (X11 or Wayland) and none was found; run this from a desktop, or in a virtual one: xvfb-run -a bash scripts/run.sh (xvfb-run is installed now)" >&2
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrowmanda-demo.XXXXXX")
cp "$build/demo/demo.sav" "$work/demo.sav"
echo "Demo save copied to $work/demo.sav"
exec "$build/src/app/kestrowmanda-editor" "$work/demo.sav"
