#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Cartolin needs.
# Idempotent: packages already present are left as they are.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libgl-dev
  libshp-dev shapelib
  mdbtools mdbtools-dev libglib2.0-dev
  libgtest-dev googletest
  sqlite3 libsqlite3-dev
  postgresql postgresql-client libpq-dev postgresql-15-postgis-3
  xvfb xauth
  xdotool imagemagick openbox x11-utils
  libproj-dev proj-data
  gdal-bin mapserver-bin cgi-mapserver
  lighttpd apache2 chromium curl libxml2-utils
  locales desktop-file-utils dpkg-dev file
  ccache
)
# node and npm (OpenLayers for the folder page, the page test's browser client): Debian's, unless
# another installation of them is on the path (its nodejs then conflicts with Debian's npm).
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
else
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A decimal-comma locale, so the number-reading tests run under one.
if ! locale -a 2>/dev/null | grep -qi '^pt_PT\.utf-\?8$'; then
  $SUDO sed -i 's/^# *\(pt_PT.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^pt_PT.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_PT.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
