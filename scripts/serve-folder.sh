#!/usr/bin/env bash
# Serves a shape folder's page and its maps on this machine: lighttpd on 127.0.0.1 (a free port),
# with MapServer's mapserv as CGI beside the page, both given the folder's own serving files that a
# run writes (index.html, cartolin-mapserver.conf). Prints the page's address and stays in the
# foreground until Ctrl-C. No root needed; nothing outside a temporary folder is changed.
#
#   scripts/serve-folder.sh SHAPE_FOLDER [TEMPLATES_FOLDER]
#
# TEMPLATES_FOLDER (checked only) is where the shapes' query templates are, when not beside them.
# CARTOLIN_SERVE_PORT picks the port; CARTOLIN_MAPSERV names another mapserv program.
set -euo pipefail

usage() { echo "usage: $0 SHAPE_FOLDER [TEMPLATES_FOLDER]" >&2; exit 2; }
[ $# -ge 1 ] && [ $# -le 2 ] || usage

folder=$(cd "$1" 2>/dev/null && pwd) || { echo "$0: no folder '$1'" >&2; exit 1; }
if [ $# -eq 2 ] && [ ! -r "$2" ]; then
  echo "$0: the templates folder '$2' cannot be read" >&2; exit 1
fi
for file in index.html cartolin-mapserver.conf ol.js; do
  if [ ! -r "$folder/$file" ]; then
    echo "$0: '$folder' has no $file: make (or make again) a shape into it with this version of Cartolin" >&2
    exit 1
  fi
done
mapserv=${CARTOLIN_MAPSERV:-/usr/lib/cgi-bin/mapserv}
lighttpd=$(command -v lighttpd || echo /usr/sbin/lighttpd)
[ -x "$mapserv" ] || { echo "$0: no MapServer CGI at $mapserv (Debian: apt install cgi-mapserver)" >&2; exit 1; }
[ -x "$lighttpd" ] || { echo "$0: no lighttpd (Debian: apt install lighttpd)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/cartolin-serve.XXXXXX")
server=
stop() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 0' INT TERM

# A double-quoted string of lighttpd's configuration.
quoted() {
  local text=${1//\\/\\\\}
  printf '"%s"' "${text//\"/\\\"}"
}

configure() {
  cat > "$work/lighttpd.conf" <<CONF
server.modules = ("mod_setenv", "mod_alias", "mod_cgi", "mod_accesslog")
server.document-root = $(quoted "$folder")
server.bind = "127.0.0.1"
server.port = $1
server.errorlog = $(quoted "$work/error.log")
accesslog.filename = $(quoted "$work/access.log")
index-file.names = ("index.html")
dir-listing.activate = "disable"
alias.url = ("/mapserv" => $(quoted "$mapserv"))
cgi.assign = ("/mapserv" => "")
setenv.add-environment = ("MAPSERVER_CONFIG_FILE" => $(quoted "$folder/cartolin-mapserver.conf"))
mimetype.assign = (".html" => "text/html; charset=utf-8", ".js" => "text/javascript; charset=utf-8",
                   ".css" => "text/css; charset=utf-8", ".md" => "text/plain; charset=utf-8",
                   ".png" => "image/png", ".conf" => "text/plain; charset=utf-8")
CONF
}

# Ports are tried until lighttpd binds one: the first answer tells it is up.
for attempt in $(seq 1 20); do
  port=${CARTOLIN_SERVE_PORT:-$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))}
  configure "$port"
  "$lighttpd" -D -f "$work/lighttpd.conf" 2>>"$work/error.log" &
  server=$!
  for _ in $(seq 1 50); do
    if ! kill -0 "$server" 2>/dev/null; then break; fi
    # An answer while our lighttpd still runs: the port is its own, not another server's.
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && sleep 0.2 && kill -0 "$server" 2>/dev/null; then
      echo "Serving $folder"
      echo "The page: http://127.0.0.1:$port/"
      echo "Ctrl-C stops it."
      wait "$server"
      exit $?
    fi
    sleep 0.1
  done
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
  [ -z "${CARTOLIN_SERVE_PORT:-}" ] || break
done
echo "$0: lighttpd did not start:" >&2
cat "$work/error.log" >&2
exit 1
