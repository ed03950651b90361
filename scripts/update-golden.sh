#!/usr/bin/env bash
# Rewrites the golden run's files (tests/data/golden) from the release build, for a change that is
# meant to alter what a run writes; say so in the commit, and look at `git diff --stat` first.
#   bash scripts/update-golden.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset default -j 2 --target test_cli cartolin-cli
CARTOLIN_UPDATE_GOLDEN=1 QT_QPA_PLATFORM=offscreen build/release/tests/test_cli --gtest_filter='GoldenRun.*'
git status --short tests/data/golden
