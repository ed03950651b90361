#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds Cartolin, makes the sample database and
# runs the main job on it: campaign shapes for two sampling days and parameter shapes for two
# parameters, and tells the command that serves their folder's web map. With a display (and not
# under CI) it then starts the desktop program on the sample.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default
# Only what the demo needs; scripts/test.sh builds the tests.
cmake --build --preset default -j 2 --target cartolin-cli sample-database cartolin

cli=build/release/src/cli/cartolin-cli
db=build/release/sample/brinestore-sample.sqlite
out=${CARTOLIN_DEMO_OUTPUT:-$PWD/cartolin-output}
mkdir -p "$out/Shapes" "$out/Templates"

system=$("$cli" list systems --database "$db" | tail -n 1)
promoter=TARVOSEL
campaign_type=$("$cli" list campaign-types --database "$db" --promoter "$promoter" | head -n 1)
mapfile -t days < <("$cli" list days --database "$db" --promoter "$promoter" --campaign-type "$campaign_type" | head -n 2)
mapfile -t parameters < <("$cli" list parameters --database "$db" --system "$system" --promoter "$promoter" | cut -f 1 | head -n 2)

echo "== Campaign shapes: $system, $promoter, $campaign_type, ${days[*]}"
"$cli" run --database "$db" --kind campaign --system "$system" --promoter "$promoter" \
  --campaign-type "$campaign_type" $(printf -- '--day %s ' "${days[@]}") \
  --shape-folder "$out/Shapes" --templates-folder "$out/Templates" --replace yes

echo "== Parameter shapes: $system, $promoter, ${parameters[*]}"
"$cli" run --database "$db" --kind parameter --system "$system" --promoter "$promoter" \
  $(printf -- '--parameter %s ' "${parameters[@]}") \
  --shape-folder "$out/Shapes" --templates-folder "$out/Templates" --replace yes

echo
echo "Shapefiles are in $out/Shapes and HTML templates in $out/Templates:"
ls "$out/Shapes" "$out/Templates"

echo
echo "The folder's web map (index.html, with every shape's layer, legend and popups) is served on this"
echo "machine by lighttpd and MapServer with:"
echo "  bash scripts/serve-folder.sh $(printf '%q' "$out/Shapes")"
echo "which prints the page's address (http://127.0.0.1:PORT/) and serves it until Ctrl-C."

if [ -z "${CI:-}" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -x build/release/src/gui/cartolin ]; then
  echo
  echo "Starting the desktop program on the sample database..."
  exec build/release/src/gui/cartolin
fi
