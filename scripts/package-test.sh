#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine with apt, starts both
# programs from PATH as a user would, and removes the package again.
# Needs root or sudo. The build goes to build-deb/ (or $KESTROW_PACKAGE_BUILD_DIR).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=${KESTROW_PACKAGE_BUILD_DIR:-$here/build-deb}
package=kestrowmanda
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

fail() {
  echo "package test FAILED: $*" >&2
  exit 1
}

# An installation that was here before is not ours to replace or remove.
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
  fail "$package is installed already; remove it first (apt-get remove $package)"
fi

echo "== building the package in $build"
kestrow_configure package "$build"
kestrow_build "$build"
rm -f "$build"/${package}_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/${package}_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}
version=$(dpkg-deb --field "$deb" Version)
version=${version%-*}  # the upstream version, as both programs print it
depends=$(dpkg-deb --field "$deb" Depends)
echo "$(basename "$deb"): Depends: $depends"
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")  # one dependency a line, versions dropped
for needed in libqt6widgets6 libqt6gui6 libqt6core6 "fonts-ipafont-gothic | fonts-noto-cjk" qt6-translations-l10n libstdc++6; do
  grep -qxF "$needed" <<<"$names" || fail "Depends lacks $needed"
done
[ "$(dpkg-deb --field "$deb" Homepage)" != "" ] || fail "no Homepage"
if command -v lintian >/dev/null; then
  echo "== lintian --pedantic"
  lintian --pedantic --info --fail-on error,warning "$deb" || fail "lintian found errors or warnings"
fi
recommends=$(dpkg-deb --field "$deb" Recommends)
[ "$recommends" = qt6-wayland ] || fail "Recommends is \"$recommends\", not qt6-wayland"

work=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then
    echo "== removing $package"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq "$package" >/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== installing"
installed=1
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
dpkg -L "$package" | sort

echo "== the files a desktop and a packager need"
for f in /usr/share/applications/org.kestrowmanda.SaveEditor.desktop \
         /usr/share/icons/hicolor/scalable/apps/org.kestrowmanda.SaveEditor.svg \
         /usr/share/metainfo/org.kestrowmanda.SaveEditor.metainfo.xml \
         /usr/share/doc/kestrowmanda/copyright \
         /usr/share/man/man1/kestrow-save.1.gz \
         /usr/share/man/man1/kestrowmanda-editor.1.gz \
         /usr/share/bash-completion/completions/kestrow-save \
         /usr/share/mime/packages/org.kestrowmanda.SaveEditor.xml \
         /usr/share/doc/kestrowmanda/changelog.Debian.gz; do
  [ -f "$f" ] || fail "$f is missing"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate /usr/share/applications/org.kestrowmanda.SaveEditor.desktop
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net /usr/share/metainfo/org.kestrowmanda.SaveEditor.metainfo.xml
fi

echo "== kestrow-save from PATH"
# From PATH, as a user starts them: never the build tree's copies.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
[ "$(command -v kestrow-save)" = /usr/bin/kestrow-save ] || fail "kestrow-save is not /usr/bin/kestrow-save"
[ "$(command -v kestrowmanda-editor)" = /usr/bin/kestrowmanda-editor ] ||
  fail "kestrowmanda-editor is not /usr/bin/kestrowmanda-editor"
for program in kestrow-save kestrowmanda-editor; do
  if ldd "/usr/bin/$program" | grep -q 'not found'; then
    ldd "/usr/bin/$program"
    fail "$program misses a library"
  fi
done
"$build/tools/make_demo_save" "$work/demo.sav"
kestrow-save --help | head -1
[ "$(kestrow-save --version)" = "kestrow-save $version" ] || fail "kestrow-save --version is not $version"
kestrow-save check "$work/demo.sav"
# shared-mime-info's trigger has taken the package's file type in.
if command -v gio >/dev/null; then
  type=$(gio info -a standard::content-type "$work/demo.sav" | sed -n 's/^ *standard::content-type: //p')
  [ "$type" = application/x-nds-save ] || fail "the demo save is of type \"$type\""
fi
kestrow-save set "$work/demo.sav" --backup money=4321 >/dev/null
changes=$(kestrow-save diff "$work"/demo.sav.*.bak "$work/demo.sav" --slot 1) || true  # exit 1: they differ
grep -q '^money: .* -> 4321$' <<<"$changes" || fail "kestrow-save set did not change the money: $changes"

echo "== kestrowmanda-editor from PATH"
# Its own runtime directory, so that its single-instance lock is not shared
# with an editor that runs elsewhere on this machine.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
set +e
printed=$(timeout 10 kestrowmanda-editor --version 2>&1)
rc=$?
set -e
[ "$rc" -eq 0 ] && [ "$printed" = "kestrowmanda-editor $version" ] ||
  fail "kestrowmanda-editor --version ended with $rc: $printed"
echo "both programs print version $version"
# With a save to open the window keeps running; the timeout's SIGTERM (124)
# is the expected end. Anything else (127 not found, a crash, 1 another
# instance) is a failure.
set +e
timeout 5 kestrowmanda-editor "$work/demo.sav" >"$work/editor.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 124 ] || { cat "$work/editor.log"; fail "kestrowmanda-editor ended by itself with $rc"; }
echo "kestrowmanda-editor opened the demo save and ran until the timeout"

echo "package test passed in ${SECONDS}s"
