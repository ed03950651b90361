#!/usr/bin/env bash
# Starts a throwaway PostgreSQL server for the test suite: a temporary data folder, a free port on
# 127.0.0.1 only, password authentication for the role "cartolin" (a superuser, so that each test
# can create and drop its own database).
#
# Prints nothing but shell `export` lines on stdout, for `eval "$(bash scripts/start-test-postgres.sh)"`:
#   CARTOLIN_TEST_PG_URI   the URI of the database cartolin_test (without the password)
#   CARTOLIN_TEST_PG_DATA  the folder to hand to stop-test-postgres.sh
#   PGPASSWORD             the role's password, found by libpq as usual
# Everything else goes to stderr. scripts/stop-test-postgres.sh stops the server and removes the folder.
#
# initdb and the server refuse to run as root: as root they run as the postgres system user; as any
# other user they run as that user.
set -euo pipefail

# Only the export lines reach stdout (fd 3). The server must not inherit fd 3, or a caller that
# reads our stdout through $(...) would wait for the server to end.
exec 3>&1 1>&2

log() { echo "start-test-postgres: $*" >&2; }
die() {
  log "$*"
  exit 1
}
# Set before anything can fail, so that a failure is always reported to the caller.
done_ok=""
BASE=""
RUN_AS=()
cleanup_on_failure() {
  [ -n "$done_ok" ] && return 0
  # A caller that evals our output must not go on as if a server were there.
  echo 'echo "start-test-postgres.sh failed: no PostgreSQL server for the tests" >&2; false' >&3
  [ -n "$BASE" ] || return 0
  if [ -f "$BASE/data/postmaster.pid" ]; then
    (cd / && "${RUN_AS[@]}" "$BINDIR/pg_ctl" stop -D "$BASE/data" -m immediate) >/dev/null 2>&1 || true
  fi
  rm -rf "$BASE"
}
trap cleanup_on_failure EXIT

find_bindir() {
  local candidates=()
  [ -n "${CARTOLIN_PG_BINDIR:-}" ] && candidates+=("$CARTOLIN_PG_BINDIR")
  candidates+=(/usr/lib/postgresql/15/bin)
  local dir
  for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -t/ -k4 -rn); do
    candidates+=("$dir")
  done
  for dir in "${candidates[@]}"; do
    if [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ]; then
      echo "$dir"
      return 0
    fi
  done
  return 1
}

BINDIR=$(find_bindir) || die "no PostgreSQL server programs (initdb, pg_ctl) found; install the postgresql package"

if [ "$(id -u)" -eq 0 ]; then
  id postgres >/dev/null 2>&1 || die "running as root, but there is no postgres system user to run the server as"
  RUN_AS=(runuser -u postgres --)
  OWNER=postgres
else
  RUN_AS=()
  OWNER=$(id -un)
fi

# Runs a server program as the server's owner, from a folder it can read.
as_owner() {
  (cd / && "${RUN_AS[@]}" "$@")
}

BASE=$(mktemp -d "${TMPDIR:-/tmp}/cartolin-pg.XXXXXX")
chmod 700 "$BASE"
chown "$OWNER" "$BASE"

PASSWORD=$(od -An -N18 -tx1 /dev/urandom | tr -d ' \n')
PWFILE="$BASE/pwfile"
printf '%s\n' "$PASSWORD" >"$PWFILE"
chown "$OWNER" "$PWFILE"
chmod 600 "$PWFILE"

log "initialising a cluster in $BASE/data"
as_owner "$BINDIR/initdb" -D "$BASE/data" -U cartolin --pwfile="$PWFILE" -E UTF8 --locale=C \
  --auth-local=trust --auth-host=scram-sha-256 >"$BASE/initdb.log" 2>&1 ||
  {
    cat "$BASE/initdb.log" >&2
    false
  }
rm -f "$PWFILE"

port_in_use() {
  # A listener on the port answers a connection attempt.
  (exec 9<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A free port: random in a range that avoids the well-known PostgreSQL port; a start that loses a
# race for the port is retried on another.
started=""
for _ in $(seq 1 20); do
  PORT=$((20000 + RANDOM % 30000))
  port_in_use "$PORT" && continue
  if as_owner "$BINDIR/pg_ctl" start -w -t 60 -D "$BASE/data" -l "$BASE/data/server.log" \
    -o "-c listen_addresses=127.0.0.1 -c port=$PORT -c unix_socket_directories='$BASE/data' -c fsync=off -c max_connections=100" \
    </dev/null >/dev/null 3>&-; then
    started=yes
    break
  fi
  log "the server did not start on port $PORT; trying another"
  tail -n 5 "$BASE/data/server.log" >&2 || true
done
[ -n "$started" ] || die "could not start the server (see $BASE/data/server.log)"

log "server running on 127.0.0.1:$PORT"
PGPASSWORD="$PASSWORD" "$BINDIR/psql" -X -q -h 127.0.0.1 -p "$PORT" \
  -U cartolin -d postgres -v ON_ERROR_STOP=1 -c "CREATE DATABASE cartolin_test" >&2
# PostGIS in the test database, for the tests that publish shapes (a test that makes a database of
# its own adds it there).
PGPASSWORD="$PASSWORD" "$BINDIR/psql" -X -q -h 127.0.0.1 -p "$PORT" \
  -U cartolin -d cartolin_test -v ON_ERROR_STOP=1 -c "CREATE EXTENSION IF NOT EXISTS postgis" >&2 ||
  die "could not create the postgis extension (install postgresql-15-postgis-3)"

done_ok=yes
printf 'export CARTOLIN_TEST_PG_URI=%q\n' "postgresql://cartolin@127.0.0.1:$PORT/cartolin_test" >&3
printf 'export CARTOLIN_TEST_PG_DATA=%q\n' "$BASE" >&3
printf 'export PGPASSWORD=%q\n' "$PASSWORD" >&3
