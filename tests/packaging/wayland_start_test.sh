#!/usr/bin/env bash
# Usage: wayland_start_test.sh EDITOR SAVE
# Starts Debian's weston with its headless backend, runs the editor on it
# through Qt's Wayland platform plugin with a copy of SAVE, and checks that it
# mapped a window with a drawn buffer, kept running and named itself by its
# desktop entry (WAYLAND_DEBUG shows the requests it sent). Exit 77 (skipped)
# without weston or the plugin (qt6-wayland).
set -euo pipefail
editor=$1
save=$2
command -v weston >/dev/null || { echo "no weston"; exit 77; }
compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so' >/dev/null ||
  { echo "no Qt Wayland plugin"; exit 77; }

work=$(mktemp -d)
compositor=""
cleanup() {
  [ -n "$compositor" ] && kill "$compositor" 2>/dev/null && wait "$compositor" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
chmod 700 "$work"
export XDG_RUNTIME_DIR=$work WAYLAND_DISPLAY=kestrow-test
weston --backend=headless-backend.so --shell=kiosk-shell.so --use-pixman --socket="$WAYLAND_DISPLAY" \
  --idle-time=0 --no-config >"$work/weston.log" 2>&1 &
compositor=$!
for _ in $(seq 50); do
  [ -S "$work/$WAYLAND_DISPLAY" ] && break
  sleep 0.1
done
[ -S "$work/$WAYLAND_DISPLAY" ] || { cat "$work/weston.log"; echo "weston did not start"; exit 1; }

cp "$save" "$work/game.sav"
QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=1 "$editor" "$work/game.sav" >"$work/editor.log" 2>&1 &
editor_pid=$!
# Drawn: a top-level window with a buffer attached to its surface.
drawn=0
for _ in $(seq 200); do
  if grep -q 'xdg_toplevel@[0-9]*\.set_title' "$work/editor.log" &&
    grep -q 'wl_surface@[0-9]*\.attach' "$work/editor.log"; then
    drawn=1
    break
  fi
  kill -0 "$editor_pid" 2>/dev/null || break
  sleep 0.1
done
sleep 1  # and it keeps running, as a window waiting for its user does
running=0
kill -0 "$editor_pid" 2>/dev/null && running=1
kill "$editor_pid" 2>/dev/null || true
wait "$editor_pid" 2>/dev/null || true
if [ "$drawn" -eq 0 ] || [ "$running" -eq 0 ]; then
  grep -v '^\[' "$work/editor.log" | tail -20 || true
  [ "$drawn" -eq 1 ] || echo "the editor drew no window on weston"
  [ "$running" -eq 1 ] || echo "the editor ended by itself"
  exit 1
fi
# The compositor knows the window by the desktop entry's name, which finds
# the entry's name and icon for the task bar.
if ! grep -q 'xdg_toplevel@[0-9]*\.set_app_id("org\.kestrowmanda\.SaveEditor")' "$work/editor.log"; then
  grep -o 'xdg_toplevel@[0-9]*\.set_app_id([^)]*)' "$work/editor.log" || echo "no set_app_id"
  echo "the window's app id is not the desktop entry's name"
  exit 1
fi
echo "the editor ran on weston through Qt's Wayland plugin and drew its window, app id org.kestrowmanda.SaveEditor"
