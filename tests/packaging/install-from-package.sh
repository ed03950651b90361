#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a fresh root and uses what it
# installed as a user would: the command line on the installed sample database, the desktop entry
# and its icon, the desktop program started offscreen with a fresh home folder. Also checks that
# every declared dependency names a package installed here and that dpkg-shlibdeps found the
# libraries the programs link, and that the plugins the desktop program loads to start come from
# packages it depends on.
#
# Usage: install-from-package.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "install-from-package: $*" >&2
  exit 1
}

# cpack installs the build tree into a staging folder and packs it.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack could not build the package"
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $work/out"
deb=${debs[0]}

# Dependencies: the run-time plugins by name, the linked libraries from dpkg-shlibdeps, and each
# entry satisfiable by a package installed on this machine.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6sql6-sqlite libqt6widgets6 libqt6sql6 libshp libmdb; do
  grep -q "\b$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
IFS=',' read -ra entries <<<"$depends"
for entry in "${entries[@]}"; do
  satisfied=""
  IFS='|' read -ra alternatives <<<"$entry"
  for alternative in "${alternatives[@]}"; do
    name=$(awk '{print $1}' <<<"$alternative")
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' && satisfied=yes
  done
  [ -n "$satisfied" ] || fail "no installed package satisfies '$entry'"
done

# Unpack into an empty root, as dpkg would lay it out.
root="$work/root"
dpkg-deb -x "$deb" "$root"
prefix="$root/usr"
for file in bin/cartolin bin/cartolin-cli share/cartolin/brinestore-sample.sqlite \
  share/applications/cartolin.desktop share/icons/hicolor/scalable/apps/cartolin.svg \
  share/icons/hicolor/48x48/apps/cartolin.png share/icons/hicolor/256x256/apps/cartolin.png; do
  [ -f "$prefix/$file" ] || fail "the package does not install $file"
done

# The installed programs reach nothing inside the build tree.
for program in cartolin cartolin-cli; do
  if readelf -d "$prefix/bin/$program" | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
    fail "$program keeps a library path into the build tree"
  fi
done

# The desktop entry is valid, starts an installed program and names an installed icon.
desktop-file-validate "$prefix/share/applications/cartolin.desktop" || fail "desktop-file-validate refused the entry"
icon_name=$(sed -n 's/^Icon=//p' "$prefix/share/applications/cartolin.desktop")
# The entry and each of its actions start an installed program.
while read -r exec_name; do
  [ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not an installed program"
done < <(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$prefix/share/applications/cartolin.desktop")
[ -f "$prefix/share/mime/packages/cartolin-shapefile.xml" ] || fail "the shapefile type is not installed"
compgen -G "$prefix/share/icons/hicolor/*/apps/$icon_name.*" >/dev/null || fail "Icon=$icon_name is not installed"

# The installed command line, on the installed sample, answers as the built one does.
version=$(dpkg-deb -f "$deb" Version)
[ "$("$prefix/bin/cartolin-cli" --version)" = "cartolin-cli $version" ] || fail "cartolin-cli --version is not $version"
installed=$("$prefix/bin/cartolin-cli" list systems --database "$prefix/share/cartolin/brinestore-sample.sqlite")
built=$("$build/src/cli/cartolin-cli" list systems --database "$build/sample/brinestore-sample.sqlite")
[ -n "$installed" ] || fail "the installed sample lists no systems"
[ "$installed" = "$built" ] || fail "the installed sample lists other systems than the built one"

# The installed desktop program starts and keeps running (its splash and wizard wait for a user),
# and has found the installed sample from its own folder: a new user gets a copy of their own.
home="$work/home"
mkdir "$home"
status=0
env -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/cartolin" >"$work/gui.log" 2>&1 ||
  status=$?
if [ "$status" -ne 124 ]; then
  cat "$work/gui.log" >&2
  fail "the installed desktop program ended with status $status instead of running"
fi
cmp -s "$home/.local/share/Cartolin/brinestore-sample.sqlite" "$prefix/share/cartolin/brinestore-sample.sqlite" ||
  fail "the desktop program did not offer the user a copy of the installed sample"

# The plugins the desktop program loads as it starts on an X display (its platform plugin first)
# are loaded at run time, where dpkg-shlibdeps cannot see them: each must come from a package that
# Depends names, or installed with --no-install-recommends the program may not start. Without an X
# server to start it on, the xcb platform plugin is checked alone.
depends_names=$(tr ',|' '\n\n' <<<"$depends" | awk 'NF {print $1}')
plugins=""
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  rm -rf "$home" && mkdir "$home"
  env -u XDG_DATA_HOME -u WAYLAND_DISPLAY HOME="$home" DISPLAY=":$(head -1 "$work/display")" QT_QPA_PLATFORM=xcb \
    "$prefix/bin/cartolin" >"$work/xcb.log" 2>&1 &
  gui=$!
  for _ in $(seq 100); do
    plugins=$(grep -o '/[^ ]*/qt6/plugins/[^ ]*\.so' "/proc/$gui/maps" 2>/dev/null | sort -u || true)
    grep -q '/platforms/libqxcb\.so$' <<<"$plugins" && break
    sleep 0.1
  done
  sleep 1 # the first window's own plugins (image formats) come just after the platform
  plugins=$(grep -o '/[^ ]*/qt6/plugins/[^ ]*\.so' "/proc/$gui/maps" 2>/dev/null | sort -u || true)
  kill "$gui" 2>/dev/null || cat "$work/xcb.log" >&2
  grep -q '/platforms/libqxcb\.so$' <<<"$plugins" || fail "the desktop program did not load the xcb platform plugin"
else
  plugins=$(compgen -G "/usr/lib/*/qt6/plugins/platforms/libqxcb.so" || true)
  [ -n "$plugins" ] || fail "no xcb platform plugin is installed here"
fi
while read -r plugin; do
  owner=$(dpkg-query -S "$plugin" | head -1 | cut -d: -f1)
  grep -qx "$owner" <<<"$depends_names" || fail "Depends lacks $owner, which holds the plugin $plugin: $depends"
done <<<"$plugins"

echo "install-from-package: $(basename "$deb") installs and runs; the $(wc -l <<<"$plugins") Qt plugins it loads to start come from packages it depends on"
