#!/usr/bin/env bash
# Fails, naming the files, when a tracked C or C++ file is not as clang-format (.clang-format) lays
# it out. Fix with: git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${files[@]}" 2>"${TMPDIR:-/tmp}/cartolin-format.log"; then
  grep -o '^[^:]*\.[ch]p*:' "${TMPDIR:-/tmp}/cartolin-format.log" | sort -u | sed 's/:$/: not formatted/' >&2
  echo "check-format: run clang-format -i on the files above" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files as clang-format lays them out"
