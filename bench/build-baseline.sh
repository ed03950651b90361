#!/usr/bin/env bash
# Builds cartolin-cli as it was at an earlier commit, for stream_bench --baseline.
#
# Usage: bench/build-baseline.sh COMMIT OUTDIR
#
# The commit is checked out in a detached git worktree inside OUTDIR (removed again at the end),
# configured with the release preset of that commit and built for the cartolin-cli target only;
# the program is left at OUTDIR/cartolin-cli. Keep OUTDIR under the folder ccache takes as its
# base, beside the usual worktrees, so that unchanged sources come from the cache.
set -euo pipefail

if [[ $# -ne 2 ]]; then
    echo "usage: $0 COMMIT OUTDIR" >&2
    exit 2
fi
commit=$1
out=$2

repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
resolved=$(git -C "$repo" rev-parse --verify --quiet "$commit^{commit}") || {
    echo "$0: '$commit' is not a commit of $repo" >&2
    exit 1
}

mkdir -p "$out"
out=$(cd "$out" && pwd)
tree=$(mktemp -d "$out/worktree.XXXXXX")
cleanup() {
    git -C "$repo" worktree remove --force "$tree" 2>/dev/null || rm -rf "$tree"
    git -C "$repo" worktree prune
}
trap cleanup EXIT

git -C "$repo" worktree add --detach --quiet "$tree" "$resolved"
jobs=${BASELINE_JOBS:-2}
(
    cd "$tree"
    if [[ -f CMakePresets.json ]]; then
        cmake --preset default >/dev/null
    else
        cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    cmake --build build/release --target cartolin-cli -j "$jobs"
)
built=$(find "$tree/build/release" -type f -name cartolin-cli -perm -u+x | head -n 1)
if [[ -z $built ]]; then
    echo "$0: the build of $resolved left no cartolin-cli" >&2
    exit 1
fi
install -m 755 "$built" "$out/cartolin-cli"
echo "$resolved" >"$out/cartolin-cli.commit"
echo "Built cartolin-cli of $(git -C "$repo" log -1 --format='%h %s' "$resolved") at $out/cartolin-cli"
