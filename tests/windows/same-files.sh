#!/usr/bin/env bash
# Runs the same two jobs (campaign days and parameters, registered in the catalogue) with the Linux
# build's cartolin-cli and with the Windows build's under Wine, each on its own copy of the sample,
# and checks that every written file and the catalogue rows are the same, byte for byte.
# With a PostgreSQL URI (a database on a server both builds reach, its password in PGPASSWORD or the
# password file), each build gets a database of its own on that server, made from the sample by the
# Linux build's convert, and the jobs run against it.
#   same-files.sh LINUX_CLI WINDOWS_CLI.exe SAMPLE.sqlite [postgresql://USER@HOST:PORT/DB]
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
sample=$(realpath "$3")
server=${4:-}
runner=$(realpath "$(dirname "$0")/../../scripts/wine-run.sh")
work=$(mktemp -d)
[ -n "${KEEP:-}" ] && echo "same-files: working in $work"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# The database each build works on: a copy of the sample, or a database of its own on the server.
database_of() { # WHERE
  if [ -n "$server" ]; then echo "${server%/*}/cartolin_same_$(basename "$1")"; else echo db.sqlite; fi
}
server_sql() { # DATABASE_URI SQL
  psql -X -q -At -v ON_ERROR_STOP=1 -d "$1" -c "$2"
}
prepare() { # WHERE
  mkdir -p "$1/Shapes" "$1/Templates"
  if [ -n "$server" ]; then
    local uri
    uri=$(database_of "$1")
    server_sql "$server" "DROP DATABASE IF EXISTS \"${uri##*/}\""
    server_sql "$server" "CREATE DATABASE \"${uri##*/}\""
    server_sql "$uri" "CREATE EXTENSION postgis"
    "$linux" convert "$sample" "$uri" >/dev/null
  else
    cp "$sample" "$1/db.sqlite"
  fi
}

job() { # WHERE CLI...: both jobs, with folders named relative to WHERE, as a user would type them
  local where=$1 database publish=()
  shift
  database=$(database_of "$where")
  # On a server, each build also publishes its shapes as tables of its own database.
  [ -z "$server" ] || publish=(--publish "$database")
  (cd "$where" &&
   "$@" run --database "$database" --kind campaign --system "$system" --promoter "$promoter" \
     --campaign-type "$campaign_type" --day "${days[0]}" --day "${days[1]}" \
     --shape-folder Shapes --templates-folder Templates --register yes --quiet "${publish[@]}" &&
   "$@" run --database "$database" --kind parameter --system "$system" --promoter "$promoter" \
     --parameter "${parameters[0]}" --parameter "${parameters[1]}" \
     --shape-folder Shapes --templates-folder Templates --register yes --quiet "${publish[@]}")
}

system=$("$linux" list systems --database "$sample" | tail -n 1)
promoter=TARVOSEL
campaign_type=$("$linux" list campaign-types --database "$sample" --promoter "$promoter" | head -n 1)
mapfile -t days < <("$linux" list days --database "$sample" --promoter "$promoter" --campaign-type "$campaign_type" | head -n 2)
mapfile -t parameters < <("$linux" list parameters --database "$sample" --system "$system" --promoter "$promoter" | cut -f 1 | head -n 2)

prepare "$work/linux"
prepare "$work/windows"
[ -z "$server" ] || trap '[ -n "${KEEP:-}" ] || rm -rf "$work"; for b in linux windows; do server_sql "$server" "DROP DATABASE IF EXISTS cartolin_same_$b" || true; done' EXIT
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
    # A published table's map names each build's own database.
    Shapes/*_postgis.map)
      cmp -s <(sed 's/cartolin_same_linux/cartolin_same_BUILD/g' "$work/linux/$1") \
        <(sed 's/cartolin_same_windows/cartolin_same_BUILD/g' "$work/windows/$1") ;;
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
  local rows="SELECT Shape_ID, NomeShape, TipoShape_ID, Sistema_ID FROM Shapes ORDER BY 1;
    SELECT * FROM Params_Shapes ORDER BY 1, 2; SELECT * FROM ShapesCampanhas ORDER BY 1, 2;"
  if [ -n "$server" ]; then server_sql "$(database_of "$1")" "$rows"; else sqlite3 "$1/db.sqlite" "$rows"; fi
}
if [ "$(catalogue "$work/linux")" != "$(catalogue "$work/windows")" ]; then
  echo "same-files: the catalogues differ" >&2
  status=1
fi
# The published tables, row by row, points as the server holds them.
published() {
  local uri table
  uri=$(database_of "$1")
  for table in $(server_sql "$uri" "SELECT quote_ident(table_name) FROM information_schema.tables WHERE table_schema = 'cartolin' ORDER BY 1"); do
    echo "== $table"
    server_sql "$uri" "SELECT t::text FROM cartolin.$table t ORDER BY gid"
  done
}
if [ -n "$server" ]; then
  if [ "$(published "$work/linux")" != "$(published "$work/windows")" ]; then
    echo "same-files: the published tables differ" >&2
    status=1
  fi
  [ "$(published "$work/linux" | grep -c '^== ')" -eq 4 ] || { echo "same-files: not every shape was published" >&2; status=1; }
fi
if ! diff <(tr -d '\r' <"$work/linux.out" | sed 's/cartolin_same_linux/cartolin_same_BUILD/g') \
  <(tr -d '\r' <"$work/windows.out" | sed 's/cartolin_same_windows/cartolin_same_BUILD/g') >&2; then
  echo "same-files: the reports differ" >&2
  status=1
fi
[ "$(catalogue "$work/linux" | wc -l)" -ge 4 ] || { echo "same-files: the catalogue recorded too little" >&2; status=1; }
echo "same-files: $(echo "$files" | wc -l) files and the catalogue compared (${server:+on PostgreSQL with the published tables, }$system, $promoter, days ${days[*]}, parameters ${parameters[*]})"
exit $status
