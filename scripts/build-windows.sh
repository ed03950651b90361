#!/usr/bin/env bash
# Builds the Windows release on this Debian machine: cross-compiles with MinGW-w64 against the Qt kit
# (scripts/windows-deps.sh prepares it and the other libraries), lays out the folder that runs on
# Windows as it is, and zips it: build/windows/Cartolin-VERSION-windows-x64.zip.
#   bash scripts/build-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/windows-deps.sh

cache=${CARTOLIN_WINDOWS_CACHE:-$HOME/.cache/cartolin-windows}
kit="$cache/qt-6.4.2-mingw-w64"
cmake --preset windows-mingw \
  -DCMAKE_TOOLCHAIN_FILE="$kit/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DPROJ_DIR="$cache/deps/lib/cmake/proj" -DGTest_DIR="$cache/deps/lib/cmake/GTest" \
  -DCARTOLIN_SHAPELIB_SOURCE="$cache/src/shapelib" -DCARTOLIN_LIBPQ_DIR="$cache/libpq" \
  -DCARTOLIN_QPSQL_DIR="$cache/qpsql" >/dev/null
cmake --build --preset windows-mingw -j "$(nproc)"
(cd build/windows && cpack -G ZIP >/dev/null)
ls build/windows/Cartolin-*-windows-x64.zip
