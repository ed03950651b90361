#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, with the Qt kit's and libpq's DLLs on its path, in a Wine
# prefix of its own (made on first use). CMake uses it to run test programs and the sample maker.
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
set -euo pipefail
cache=${CARTOLIN_WINDOWS_CACHE:-$HOME/.cache/cartolin-windows}
export WINEPREFIX=${WINEPREFIX:-$cache/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPATH="$(winepath -w "$cache/qt-6.4.2-mingw-w64/bin" 2>/dev/null);$(winepath -w "$cache/libpq/bin" 2>/dev/null)"
exec wine "$@"
