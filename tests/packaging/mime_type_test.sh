#!/usr/bin/env bash
# Usage: mime_type_test.sh BUILD_DIR SAVE
# Installs BUILD_DIR into a scratch prefix, builds that prefix's MIME database
# and desktop entry cache as a distribution's triggers would, and asks GIO
# (what file managers and xdg-open on GNOME use) for the type of each kind of
# save made from SAVE, an 8192-byte save, and for the application that opens
# that type. Exit 77 (skipped) without update-mime-database,
# update-desktop-database, gio or the system's freedesktop.org MIME database
# (whose SPSS type also claims *.sav).
set -euo pipefail
build=$1
save=$2
command -v update-mime-database >/dev/null || { echo "no update-mime-database"; exit 77; }
command -v update-desktop-database >/dev/null || { echo "no update-desktop-database"; exit 77; }
command -v gio >/dev/null || { echo "no gio"; exit 77; }
[ -f /usr/share/mime/packages/freedesktop.org.xml ] || { echo "no freedesktop.org MIME database"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
# One database with the system's types, as in /usr/share/mime once the
# package is installed: there *.sav is SPSS's as much as ours.
cp /usr/share/mime/packages/freedesktop.org.xml "$prefix/share/mime/packages/"
update-mime-database "$prefix/share/mime" >/dev/null 2>&1  # it notes that the folder is not searched
update-desktop-database "$prefix/share/applications"
# Only the scratch prefix, never the user's or the system's databases.
mkdir "$work/home"
export XDG_DATA_HOME=$work/home XDG_DATA_DIRS=$prefix/share
# GIO offers a desktop entry only when its program is on PATH.
export PATH=$prefix/bin:$PATH

mkdir "$work/saves"
cd "$work/saves"
cp "$save" game.dsv                                         # DeSmuME's name, header at 0
cp "$save" game.sav                                         # a flash cart's raw 8 KiB
{ head -c 154 /dev/zero; cat "$save"; } >GAME.SAV           # 154-byte prefix, header at 154
cp "$save" 1234nsd                                          # nsd, no dot
{ cat "$save"; printf '|-DESMUME SAVE-|'; } >footer.dsv     # an emulator's trailing footer
{ printf '$FL2'; head -c 8188 /dev/zero; } >survey.sav      # SPSS data stays SPSS data

failed=0
while read -r file expected; do
  got=$(gio info -a standard::content-type "$file" | sed -n 's/^ *standard::content-type: //p')
  if [ "$got" = "$expected" ]; then
    echo "ok   $file: $got"
  else
    echo "FAIL $file: $got, expected $expected"
    failed=1
  fi
done <<'EOF'
game.dsv application/x-nds-save
game.sav application/x-nds-save
GAME.SAV application/x-nds-save
1234nsd application/x-nds-save
footer.dsv application/x-nds-save
survey.sav application/x-spss-sav
EOF

# The installed desktop entry declares the type: the editor opens it.
handlers=$(gio mime application/x-nds-save)
echo "$handlers"
grep -q '^Default application.*: org\.kestrowmanda\.SaveEditor\.desktop$' <<<"$handlers" ||
  { echo "FAIL: the editor does not open the type"; failed=1; }
exit $failed
