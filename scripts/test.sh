#!/usr/bin/env bash
# Sets up, builds and runs every test (release build).
set -euo pipefail
cd "$(dirname "$0")/.."
# .ci/run installs first and says so; run alone, this installs.
[ -n "${CARTOLIN_DEPS_INSTALLED:-}" ] || bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j 2
ctest --preset default
