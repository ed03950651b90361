#!/usr/bin/env bash
# Builds the Windows release (scripts/build-windows.sh) and tests it under Wine:
#  - the core, command-line and desktop-program test programs, and the Windows interfaces against
#    Wine's own; with a test server (CARTOLIN_TEST_PG_URI, as .ci/run starts it) the PostgreSQL ones too;
#  - the same two jobs give byte-identical files from the Linux build and from the Windows build, on
#    an SQLite file and, with the test server, on PostgreSQL, where the password file is read from
#    its Windows place;
#  - the released folder, unzipped as a user would, starts the desktop program and shows its window.
# The comparison needs the Linux release build (scripts/test.sh makes it).
#   bash scripts/test-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh

cache=${CARTOLIN_WINDOWS_CACHE:-$HOME/.cache/cartolin-windows}
export WINEPREFIX=${WINEPREFIX:-$cache/wine} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || wineboot --init >/dev/null 2>&1

echo "== Windows tests under Wine"
# On a display of its own: Wine's console, which a test writes to, needs one. Wine's server keeps
# the display it started with, so it goes with it.
xvfb-run -a -s "-screen 0 1280x800x24" ctest --preset windows-mingw
wineserver -k 2>/dev/null || true

echo "== The same files from the Linux and the Windows build"
bash tests/windows/same-files.sh build/release/src/cli/cartolin-cli build/windows/src/cli/cartolin-cli.exe \
  build/release/sample/brinestore-sample.sqlite
if [ -n "${CARTOLIN_TEST_PG_URI:-}" ]; then
  bash tests/windows/same-files.sh build/release/src/cli/cartolin-cli build/windows/src/cli/cartolin-cli.exe \
    build/release/sample/brinestore-sample.sqlite "$CARTOLIN_TEST_PG_URI"
  bash tests/windows/password-file.sh build/release/src/cli/cartolin-cli build/windows/src/cli/cartolin-cli.exe \
    build/release/sample/brinestore-sample.sqlite "$CARTOLIN_TEST_PG_URI"
else
  echo "same-files: no PostgreSQL test server (CARTOLIN_TEST_PG_URI), so not compared on PostgreSQL"
fi
wineserver -k 2>/dev/null || true

echo "== The released folder, unzipped"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
unzip -q build/windows/Cartolin-*-windows-x64.zip -d "$unpacked"
folder=$(ls -d "$unpacked"/Cartolin-*)
wine "$folder/cartolin-cli.exe" --version
wineserver -k 2>/dev/null || true
CARTOLIN_WINDOW_WAIT=180 bash tests/desktop/first-window.sh build/windows/first-window.png wine "$folder/cartolin.exe"
wineserver -k 2>/dev/null || true
