#!/usr/bin/env bash
# The Windows build under Wine finds a PostgreSQL password where libpq keeps it on Windows,
# %APPDATA%\postgresql\pgpass.conf, with PGPASSWORD unset: the right password lists the systems,
# a wrong one fails naming that file. Any file already there is put back afterwards.
#   password-file.sh LINUX_CLI WINDOWS_CLI.exe SAMPLE.sqlite postgresql://USER@HOST:PORT/DB  (PGPASSWORD set)
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
sample=$(realpath "$3")
server=$4
runner=$(realpath "$(dirname "$0")/../../scripts/wine-run.sh")
: "${PGPASSWORD:?the password of the test server}"
password=$PGPASSWORD
uri="${server%/*}/cartolin_password_file"

cache=${CARTOLIN_WINDOWS_CACHE:-$HOME/.cache/cartolin-windows}
export WINEPREFIX=${WINEPREFIX:-$cache/wine} WINEDEBUG=-all
appdata=$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")
file="$appdata/postgresql/pgpass.conf"
mkdir -p "$(dirname "$file")"
saved=$(mktemp)
had=no
[ -f "$file" ] && { cp "$file" "$saved"; had=yes; }
psql -X -q -d "$server" -c "DROP DATABASE IF EXISTS cartolin_password_file" -c "CREATE DATABASE cartolin_password_file"
"$linux" convert "$sample" "$uri" >/dev/null
cleanup() {
  if [ $had = yes ]; then cp "$saved" "$file"; else rm -f "$file"; fi
  rm -f "$saved"
  psql -X -q -d "$server" -c "DROP DATABASE IF EXISTS cartolin_password_file" || true
}
trap cleanup EXIT

hostport=${server#*@}
hostport=${hostport%%/*}
user=${server#*://}
user=${user%%@*}
entry() { printf '%s:%s:*:%s:%s\r\n' "${hostport%:*}" "${hostport##*:}" "$user" "$1" >"$file"; }

status=0
entry "$password"
expected=$("$linux" list systems --database "$uri")
# Into a pipe the Windows build writes the system's 8-bit code page.
got=$(env -u PGPASSWORD "$runner" "$windows" list systems --database "$uri" 2>&1 | tr -d '\r' | iconv -f CP1252 -t UTF-8) || true
if [ "$got" != "$expected" ]; then
  echo "password-file: with the password in $file the Windows build said: $got" >&2
  status=1
fi
entry "not-$password"
if got=$(env -u PGPASSWORD "$runner" "$windows" list systems --database "$uri" 2>&1 | tr -d '\r'); then
  echo "password-file: a wrong password in the file was accepted" >&2
  status=1
elif [[ "$got" != *'pgpass.conf'* ]]; then
  echo "password-file: the failure does not name the password file: $got" >&2
  status=1
fi
[ $status = 0 ] && echo "password-file: %APPDATA%\\postgresql\\pgpass.conf read, a wrong password in it told"
exit $status
