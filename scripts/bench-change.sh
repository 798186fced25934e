#!/usr/bin/env bash
# `make bench-change BEFORE=…`: what one change did to greet's round trips.
# Builds qovin-bench from the tree before the change (a commit, or the
# committed tree with a patch applied that takes the change back) and from
# the committed tree, then runs bench/run.py --before on the two: paired
# rounds, each round's after / before with its interval.
#   scripts/bench-change.sh COMMIT|FILE.patch [bench/run.py options]
# The earlier tree is built in build/bench-change/tree, kept between runs
# (content-compared, so only what differs is rebuilt). Environment:
# DEMO_PORT (the local site's port, 8443), JOBS (parallel build jobs).
set -euo pipefail

cd "$(dirname "$0")/.."
root=$PWD
before=${1:?usage: scripts/bench-change.sh COMMIT|FILE.patch [bench/run.py options]}
shift
port=${DEMO_PORT:-8443}
jobs=${JOBS:-$(nproc)}
base="$root/build/bench-change/base"
tree="$root/build/bench-change/tree"

rm -rf "$base"
mkdir -p "$base" "$tree"
if [[ -f "$before" ]]; then
  git archive HEAD | tar -x -C "$base"
  patch -d "$base" -p1 --quiet < "$(realpath "$before")"
else
  git archive "$before" | tar -x -C "$base"
fi
rsync -rlpD --checksum --delete --exclude=/build --exclude=node_modules "$base/" "$tree/"

build() {
  (cd "$1" && cmake --preset linux -DQOVIN_LOCAL_PORT="$port" >/dev/null &&
    cmake --build --preset linux -j "$jobs" --target qovin-bench)
}
echo "bench-change: building the tree before the change ($before)"
build "$tree"
echo "bench-change: building the committed tree"
build "$root"
python3 bench/run.py --qovin build/linux/bench/qovin-bench --before "$tree/build/linux/bench/qovin-bench" \
  --port "$port" "$@"
