#!/usr/bin/env bash
# `make mutations`: each patch under tests/mutations/ removes one guard; this
# applies it to a scratch copy of the tree, runs the check the patch names,
# and says whether that check caught it (failed) or the guard's removal
# SURVIVED (a missing test). A patch that no longer applies counts as
# survived too: its guard moved and the patch must follow it.
#
# A patch starts with lines of its own before the diff:
#   # breaks: what goes wrong without the guard
#   # caught-by: shell command, run from the scratch copy's root, that must fail
#
# It checks what is committed. A check that fails because the patched tree
# does not build counts as survived: the patch, not the guard, is wrong. The
# scratch copy (build/mutations/tree) keeps its build folders between patches
# and runs, so each check builds only what its patch changed.
# Environment: MUTATIONS (run only patches whose name contains it),
# MUTATION_MINUTES (time limit of one check, 30), MUTATION_PORT (the port
# of the local test site the checks build and serve, 8643, so that a run
# never meets the demo or another test run on theirs; a check names it as
# $MUTATION_PORT).
set -uo pipefail

cd "$(dirname "$0")/.."
root=$PWD
scratch="$root/build/mutations/tree"
minutes=${MUTATION_MINUTES:-30}
export MUTATION_PORT=${MUTATION_PORT:-8643}
filter=${MUTATIONS:-}
mkdir -p "$scratch"

# The committed tree (HEAD), patches included: neither uncommitted edits nor
# edits made while the run goes on change what is checked.
base="$root/build/mutations/base"
rm -rf "$base"
mkdir -p "$base"
git -C "$root" archive HEAD | tar -x -C "$base"

# Content-compared and without the source's times: a file differs from the
# scratch copy only where a patch left it, and then gets a fresh time, so
# the scratch build rebuilds exactly what the last patch touched.
sync_tree() {
  rsync -rlpD --checksum --delete --exclude=/build --exclude=node_modules "$base/" "$scratch/"
}

caught=0
survived=0
for patch in "$base"/tests/mutations/*.patch; do
  name=$(basename "$patch" .patch)
  [[ -n "$filter" && "$name" != *"$filter"* ]] && continue
  breaks=$(sed -n 's/^# breaks: //p' "$patch" | head -n1)
  command=$(sed -n 's/^# caught-by: //p' "$patch" | head -n1)
  sync_tree
  if [ -z "$command" ]; then
    echo "SURVIVED $name: the patch names no check (# caught-by:)"
    survived=$((survived + 1))
    continue
  fi
  # patch(1), not git apply: the scratch copy lies inside this repository,
  # where git apply would take the repository's root for the patch's and
  # silently skip every path.
  if ! patch -p1 -d "$scratch" --batch --forward --silent <"$patch" >"$root/build/mutations/apply.log" 2>&1; then
    echo "SURVIVED $name: the patch no longer applies ($(head -n1 "$root/build/mutations/apply.log"))"
    survived=$((survived + 1))
    continue
  fi
  log="$root/build/mutations/$name.log"
  (cd "$scratch" && timeout --kill-after=30 "$((minutes * 60))" bash -c "$command") >"$log" 2>&1
  status=$?
  if [ "$status" -ne 0 ] && grep -qE ': (fatal )?error: |ld returned [0-9]+ exit status|\*\*\* \[.*\] Error [0-9]+' "$log"; then
    # A check that cannot be built has caught nothing: the patch is wrong.
    echo "SURVIVED $name: the patched tree does not build (log: build/mutations/$name.log)"
    survived=$((survived + 1))
  elif [ "$status" -ne 0 ]; then
    echo "caught   $name (status $status): $breaks"
    caught=$((caught + 1))
  else
    echo "SURVIVED $name: $breaks (log: build/mutations/$name.log)"
    survived=$((survived + 1))
  fi
done
sync_tree
echo "mutations: $caught caught, $survived survived"
[ "$survived" -eq 0 ]
