#!/usr/bin/env bash
# Prepares what the Windows build needs, under CARTOLIN_WINDOWS_CACHE (default ~/.cache/cartolin-windows):
#   qt-6.4.2-mingw-w64/  Qt for MinGW-w64, from ../shared/toolchains when it is there, else built by the
#                        script beside that kit (about 35 minutes)
#   deps/                SQLite, PROJ (with proj.db) and GoogleTest, cross-built from Debian's sources
#   src/shapelib/        shapelib's C sources, from the copy inside Debian's gdal source package (Debian's
#                        shapelib source package is not always on the mirrors; this copy is the same library)
#   libpq/               PostgreSQL's client library (libpq.dll and its headers), from Debian's postgresql-15
#                        source: the client side only, without OpenSSL, zlib and readline
#   qpsql/               Qt's PostgreSQL driver plugin (plugins/sqldrivers/qsqlpsql.dll), from Debian's
#                        qt6-base source of the kit's version, built against the kit and libpq/
# Each part is made once and kept; delete its folder to make it again.
#   bash scripts/windows-deps.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
cache=${CARTOLIN_WINDOWS_CACHE:-$HOME/.cache/cartolin-windows}
kit_name=qt-6.4.2-mingw-w64
jobs=$(nproc)
mkdir -p "$cache"

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64
          cmake ninja-build qt6-base-dev-tools dpkg-dev xz-utils tcl sqlite3 googletest zip unzip xvfb xauth x11-utils xdotool imagemagick openbox)
# npm takes OpenLayers at build time: Debian's, unless another installation is on the path.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Debian's source packages, for apt-get source.
enable_sources() {
  if grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ || grep -qs '^deb-src' /etc/apt/sources.list; then
    return
  fi
  local list
  list=$(ls /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
  if [ -n "$list" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "$list" | $SUDO tee /etc/apt/sources.list.d/cartolin-src.sources >/dev/null
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/cartolin-src.list >/dev/null
  fi
  $SUDO apt-get update -qq
}

fetch_source() { # package [version or its start] -> its files in $cache/downloads
  mkdir -p "$cache/downloads"
  if ! ls "$cache/downloads/$1"_${2:-}*.orig.tar.* >/dev/null 2>&1; then
    enable_sources
    # A version's start ("6.4.2") is no version apt knows: then the release's own source is taken,
    # and it must be of that version.
    (cd "$cache/downloads" && { apt-get source --download-only "$1${2:+=$2}" >/dev/null 2>&1 ||
      { [ -n "${2:-}" ] && apt-get source --download-only "$1" >/dev/null 2>&1; }; })
    ls "$cache/downloads/$1"_${2:-}*.orig.tar.* >/dev/null 2>&1 || {
      echo "windows-deps: no source of $1 ${2:-} from the package sources" >&2
      return 1
    }
  fi
}

toolchain="$cache/$kit_name/mingw-w64-toolchain.cmake"

# Qt for MinGW-w64
if [ ! -f "$cache/$kit_name/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
  kit="$repo/../shared/toolchains/$kit_name.tar.xz"
  if [ -f "$kit" ]; then
    tar -xJf "$kit" -C "$cache"
  else
    bash "$repo/../shared/toolchains/build-qt-mingw.sh" "$cache/$kit_name"
  fi
fi

prefix="$cache/deps"
mkdir -p "$prefix/lib" "$prefix/include"

# SQLite: the amalgamation made from Debian's sqlite3 source, as a static library for PROJ.
if [ ! -f "$prefix/lib/libsqlite3.a" ]; then
  fetch_source sqlite3
  work=$(mktemp -d)
  tar -xf "$cache"/downloads/sqlite3_*.orig.tar.* -C "$work"
  (cd "$work" && mkdir build && cd build && "../$(ls .. | grep -v build | head -n 1)/configure" --disable-tcl >/dev/null &&
   make sqlite3.c >/dev/null)
  x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_RTREE=1 -c "$work/build/sqlite3.c" \
    -o "$work/sqlite3.o"
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$work/build/sqlite3.h" "$prefix/include/"
  rm -rf "$work"
fi

# PROJ: static, without TIFF and network; proj.db made by the host's sqlite3 from PROJ's own SQL.
if [ ! -f "$prefix/lib/cmake/proj/proj-config.cmake" ]; then
  fetch_source proj
  work=$(mktemp -d)
  tar -xf "$cache"/downloads/proj_*.orig.tar.* -C "$work"
  cmake -G Ninja -S "$work"/proj-* -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DBUILD_APPS=OFF -DENABLE_TIFF=OFF -DENABLE_CURL=OFF \
    -DSQLITE3_INCLUDE_DIR="$prefix/include" -DSQLITE3_LIBRARY="$prefix/lib/libsqlite3.a" \
    -DEXE_SQLITE3=/usr/bin/sqlite3 >/dev/null
  cmake --build "$work/build" --parallel "$jobs"
  cmake --install "$work/build" >/dev/null
  rm -rf "$work"
fi

# GoogleTest, from the sources Debian installs under /usr/src.
if [ ! -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  work=$(mktemp -d)
  cmake -G Ninja -S /usr/src/googletest -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$work/build" --parallel "$jobs"
  cmake --install "$work/build" >/dev/null
  rm -rf "$work"
fi

# shapelib's sources
if [ ! -f "$cache/src/shapelib/shpopen.c" ]; then
  fetch_source gdal
  mkdir -p "$cache/src/shapelib"
  work=$(mktemp -d)
  tar -xf "$cache"/downloads/gdal_*.orig.tar.* -C "$work" --wildcards '*/ogr/ogrsf_frmts/shape/*'
  for f in shapefil.h shpopen.c dbfopen.c COPYING; do
    cp "$work"/gdal-*/ogr/ogrsf_frmts/shape/$f "$cache/src/shapelib/"
  done
  rm -rf "$work"
fi

# libpq: PostgreSQL's own build, cross-configured; only the folders the client library needs are built.
# The mirror keeps the point release bookworm was frozen with when a security update's files are gone.
if [ ! -f "$cache/libpq/bin/libpq.dll" ]; then
  fetch_source postgresql-15 || true
  ls "$cache"/downloads/postgresql-15_*.orig.tar.* >/dev/null 2>&1 || fetch_source postgresql-15 15.18-0+deb12u1
  work=$(mktemp -d)
  tar -xf "$(ls "$cache"/downloads/postgresql-15_*.orig.tar.* | tail -n 1)" -C "$work"
  (cd "$work"/postgresql-* &&
   CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar RANLIB=x86_64-w64-mingw32-ranlib \
   DLLTOOL=x86_64-w64-mingw32-dlltool DLLWRAP=x86_64-w64-mingw32-dllwrap WINDRES=x86_64-w64-mingw32-windres \
     ./configure --host=x86_64-w64-mingw32 --prefix="$cache/libpq" --without-readline --without-zlib \
       --without-icu --without-openssl >/dev/null &&
   for dir in src/include src/common src/port src/interfaces/libpq; do make -C "$dir" -j "$jobs" >/dev/null; done &&
   make -C src/include install >/dev/null && make -C src/interfaces/libpq install >/dev/null)
  rm -rf "$work"
fi

# Qt's PostgreSQL driver: the SQL drivers' folder of qtbase built on its own, with the kit's CMake.
if [ ! -f "$cache/qpsql/plugins/sqldrivers/qsqlpsql.dll" ]; then
  fetch_source qt6-base 6.4.2
  work=$(mktemp -d)
  tar -xf "$cache"/downloads/qt6-base_6.4.2*.orig.tar.* -C "$work" --wildcards '*/src/plugins/sqldrivers/*'
  "$cache/$kit_name/bin/qt-cmake" -G Ninja -S "$work"/qtbase-*/src/plugins/sqldrivers -B "$work/build" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_BUILD_TYPE=Release \
    -DFEATURE_sql_psql=ON -DFEATURE_sql_sqlite=OFF -DFEATURE_sql_odbc=OFF -DFEATURE_sql_mysql=OFF \
    -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF -DFEATURE_sql_ibase=OFF \
    -DPostgreSQL_INCLUDE_DIR="$cache/libpq/include" -DPostgreSQL_LIBRARY="$cache/libpq/lib/libpq.a" >/dev/null
  cmake --build "$work/build" --parallel "$jobs" >/dev/null
  mkdir -p "$cache/qpsql/plugins/sqldrivers"
  cp "$work/build/plugins/sqldrivers/qsqlpsql.dll" "$cache/qpsql/plugins/sqldrivers/"
  rm -rf "$work"
fi

echo "Windows build dependencies ready in $cache"
