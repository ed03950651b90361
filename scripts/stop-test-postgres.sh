#!/usr/bin/env bash
# Stops the server that start-test-postgres.sh started and removes its folder. The folder is
# CARTOLIN_TEST_PG_DATA, or the first argument. Does nothing when neither names one.
set -euo pipefail

log() { echo "stop-test-postgres: $*" >&2; }

BASE=${1:-${CARTOLIN_TEST_PG_DATA:-}}
if [ -z "$BASE" ]; then
  log "no server folder given (CARTOLIN_TEST_PG_DATA is unset); nothing to stop"
  exit 0
fi
# Only ever remove a folder that start-test-postgres.sh made.
case "$(basename "$BASE")" in
  cartolin-pg.*) ;;
  *)
    log "refusing to touch '$BASE': not a test server folder"
    exit 1
    ;;
esac
if [ ! -d "$BASE" ]; then
  log "'$BASE' is already gone"
  exit 0
fi

if [ -f "$BASE/data/postmaster.pid" ]; then
  BINDIR=""
  version=$(cat "$BASE/data/PG_VERSION" 2>/dev/null || true)
  for dir in ${CARTOLIN_PG_BINDIR:-} "/usr/lib/postgresql/$version/bin" /usr/lib/postgresql/*/bin; do
    if [ -n "$dir" ] && [ -x "$dir/pg_ctl" ]; then
      BINDIR=$dir
      break
    fi
  done
  if [ -n "$BINDIR" ]; then
    if [ "$(id -u)" -eq 0 ]; then
      RUN_AS=(runuser -u "$(stat -c %U "$BASE/data")" --)
    else
      RUN_AS=()
    fi
    (cd / && "${RUN_AS[@]}" "$BINDIR/pg_ctl" stop -D "$BASE/data" -m fast -w -t 60 >&2) ||
      log "pg_ctl could not stop the server cleanly"
  else
    log "no pg_ctl found to stop the server"
  fi
fi

rm -rf "$BASE"
log "removed $BASE"
