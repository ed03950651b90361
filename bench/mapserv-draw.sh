#!/usr/bin/env bash
# What MapServer pays to draw a shape as Cartolin's map file serves it (the layer read through GDAL,
# which gives each feature its GML id) against the same map read by MapServer's own shapefile
# reader, in one run: CPU (user + system) and peak memory of mapserv, min / median / max over the
# runs, for a GetMap of the whole shape and of a square kilometre at its first point.
#   bash bench/mapserv-draw.sh SHAPE_FOLDER/NAME.map [RUNS]
# Make a large shape first, e.g. the largest parameter shape of `make-sample --scale 1000`.
set -euo pipefail
map=$(realpath "$1")
runs=${2:-5}
mapserv=${MAPSERV:-/usr/lib/cgi-bin/mapserv}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

folder=$(dirname "$map")
name=$(basename "$map" .map)
native="$folder/.bench-native-$name.map"
trap 'rm -rf "$work" "$native"' EXIT
# The same map with MapServer's shapefile reader: DATA the file, ENCODING its code page.
python3 - "$map" "$native" <<'PY'
import re, sys
text = open(sys.argv[1], 'rb').read()
native, n = re.subn(rb'    CONNECTIONTYPE OGR\n    CONNECTION "([^"\n]*)\.shp"\n    DATA "[^\n]*"\n',
                    lambda m: b'    DATA "' + m.group(1) + b'"\n    ENCODING "CP1252"\n', text)
if n != 1:
    sys.exit("mapserv-draw: the map's layer is not read through GDAL")
open(sys.argv[2], 'wb').write(native)
PY

printf 'CONFIG\n  ENV\n    MS_MAP_PATTERN "^%s/"\n  END\nEND\n' "$folder" >"$work/mapserver.conf"
read -r minx miny maxx maxy < <(sed -n 's/^  EXTENT //p' "$map" | head -n 1)
layer=$(awk '/^  LAYER$/ {inLayer = 1} inLayer && /^    NAME "/ {sub(/^    NAME "/, ""); sub(/"$/, ""); print; exit}' "$map")
first=$(ogrinfo -q -al -fid 0 "$folder/$name.shp" 2>/dev/null | sed -n 's/.*POINT (\([0-9.-]*\) \([0-9.-]*\)).*/\1 \2/p' | head -n 1)
read -r x y <<<"$first"

stats() { sort -g | awk '{v[NR]=$1} END {printf "%8.2f %8.2f %8.2f", v[1], v[int((NR+1)/2)], v[NR]}'; }
draw() { # map bbox -> one line per run: cpu_seconds peak_kb
  local bbox=$2
  for _ in $(seq "$runs"); do
    env MAPSERVER_CONFIG_FILE="$work/mapserver.conf" REQUEST_METHOD=GET SERVER_NAME=localhost SERVER_PORT=80 \
      SCRIPT_NAME=/cgi-bin/mapserv \
      QUERY_STRING="map=$1&SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=$layer&STYLES=&CRS=EPSG:20790&BBOX=$bbox&WIDTH=800&HEIGHT=800&FORMAT=image/png" \
      /usr/bin/time -f '%U %S %M' -o "$work/time" "$mapserv" >"$work/image"
    if ! head -c 64 "$work/image" | grep -aq "^Content-Type: image/png"; then
      echo "mapserv-draw: mapserv drew no image:" >&2
      head -c 2000 "$work/image" >&2
      exit 1
    fi
    md5sum <"$work/image" >>"$work/images-$(basename "$1")"
    awk '{printf "%.2f %d\n", $1 + $2, $3}' "$work/time"
  done
}

records=$(ogrinfo -so -al "$folder/$name.shp" 2>/dev/null | sed -n 's/^Feature Count: //p')
echo "mapserv GetMap of $name ($records records), $runs runs each: CPU s and peak MB, min / median / max"
printf '%-34s %-26s %s\n' "view" "CPU s" "peak MB"
for view in whole km; do
  if [ "$view" = whole ]; then bbox="$minx,$miny,$maxx,$maxy"; else
    bbox="$(awk -v x="$x" -v y="$y" 'BEGIN {printf "%f,%f,%f,%f", x-500, y-500, x+500, y+500}')"; fi
  for variant in gdal native; do
    file=$map; [ "$variant" = native ] && file=$native
    draw "$file" "$bbox" >"$work/runs"
    cpu=$(cut -d' ' -f1 "$work/runs" | stats)
    mem=$(cut -d' ' -f2 "$work/runs" | awk '{print $1/1024}' | stats)
    printf '%-34s %s   %s\n' "$view, $variant" "$cpu" "$mem"
  done
done
# Both readers must draw the very same image.
if [ "$(sort -u "$work"/images-* | wc -l)" -ne 2 ]; then
  echo "mapserv-draw: the two readers drew different images" >&2
  exit 1
fi
