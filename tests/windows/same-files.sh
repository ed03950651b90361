#!/usr/bin/env bash
# Runs the same two jobs (campaign days and parameters, registered in the catalogue) with the Linux
# build's cartolin-cli and with the Windows build's under Wine, each on its own copy of the sample,
# and checks that every written file and the catalogue rows are the same, byte for byte.
#   same-files.sh LINUX_CLI WINDOWS_CLI.exe SAMPLE.sqlite
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
sample=$(realpath "$3")
runner=$(realpath "$(dirname "$0")/../../scripts/wine-run.sh")
work=$(mktemp -d)
[ -n "${KEEP:-}" ] && echo "same-files: working in $work"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

job() { # WHERE CLI...: both jobs, with folders named relative to WHERE, as a user would type them
  local where=$1
  shift
  mkdir -p "$where/Shapes" "$where/Templates"
  cp "$sample" "$where/db.sqlite"
  (cd "$where" &&
   "$@" run --database db.sqlite --kind campaign --system "$system" --promoter "$promoter" \
     --campaign-type "$campaign_type" --day "${days[0]}" --day "${days[1]}" \
     --shape-folder Shapes --templates-folder Templates --register yes --quiet &&
   "$@" run --database db.sqlite --kind parameter --system "$system" --promoter "$promoter" \
     --parameter "${parameters[0]}" --parameter "${parameters[1]}" \
     --shape-folder Shapes --templates-folder Templates --register yes --quiet)
}

system=$("$linux" list systems --database "$sample" | tail -n 1)
promoter=TARVOSEL
campaign_type=$("$linux" list campaign-types --database "$sample" --promoter "$promoter" | head -n 1)
mapfile -t days < <("$linux" list days --database "$sample" --promoter "$promoter" --campaign-type "$campaign_type" | head -n 2)
mapfile -t parameters < <("$linux" list parameters --database "$sample" --system "$system" --promoter "$promoter" | cut -f 1 | head -n 2)

job "$work/linux" "$linux" >"$work/linux.out" 2>"$work/linux.err"
job "$work/windows" "$runner" "$windows" >"$work/windows.out" 2>"$work/windows.err"

status=0
files=$(cd "$work/linux" && find Shapes Templates -type f | sort)
if [ "$files" != "$(cd "$work/windows" && find Shapes Templates -type f | sort)" ]; then
  echo "same-files: the two builds wrote different sets of files" >&2
  diff <(cd "$work/linux" && find Shapes Templates -type f | sort) <(cd "$work/windows" && find Shapes Templates -type f | sort) >&2 || true
  status=1
fi
# The folder's page and serving files name the folder, each build's own: the lines that do are left
# out of their comparison.
same() {
  case $1 in
    Shapes/index.html | Shapes/cartolin-mapserver.conf | Shapes/cartolin-apache.conf)
      cmp -s <(grep -v -e /linux/ "$work/linux/$1") <(grep -v -e /windows/ "$work/windows/$1") ;;
    *) cmp -s "$work/linux/$1" "$work/windows/$1" ;;
  esac
}
for f in $files; do
  if ! same "$f"; then
    echo "same-files: $f differs" >&2
    status=1
  fi
done
# The catalogue rows each build recorded (but the time each was recorded), and what each printed.
catalogue() {
  sqlite3 "$1/db.sqlite" "SELECT Shape_ID, NomeShape, TipoShape_ID, Sistema_ID FROM Shapes ORDER BY 1;
    SELECT * FROM Params_Shapes ORDER BY 1, 2; SELECT * FROM ShapesCampanhas ORDER BY 1, 2;"
}
if [ "$(catalogue "$work/linux")" != "$(catalogue "$work/windows")" ]; then
  echo "same-files: the catalogues differ" >&2
  status=1
fi
if ! diff <(tr -d '\r' <"$work/linux.out") <(tr -d '\r' <"$work/windows.out") >&2; then
  echo "same-files: the reports differ" >&2
  status=1
fi
[ "$(catalogue "$work/linux" | wc -l)" -ge 4 ] || { echo "same-files: the catalogue recorded too little" >&2; status=1; }
echo "same-files: $(echo "$files" | wc -l) files and the catalogue compared ($system, $promoter, days ${days[*]}, parameters ${parameters[*]})"
exit $status
