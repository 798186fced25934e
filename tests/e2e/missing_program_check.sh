#!/usr/bin/env bash
# The test and bench runners, told to run a program that was never built,
# end at once: a non-zero status and one line that names the make target
# building it (without that, `make e2e-asan-run` waits out 26 checks' time
# limits to learn nothing). Quick; ctest runs it.
#
#   tests/e2e/missing_program_check.sh
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source scripts/check-tally.sh
missing="$work/build/linux-asan/src/qovin-local"

# expect_refusal NAME TARGET COMMAND...
expect_refusal() {
  local name=$1 target=$2
  shift 2
  local status=0
  timeout 30 "$@" >"$work/out" 2>"$work/err" || status=$?
  local said
  said=$(cat "$work/err")
  check "$name: ends at once, status $status (not 0, not a time-out), one line naming \`$target\`: $said" \
    $([ "$status" -ne 0 ] && [ "$status" -ne 124 ] && [ "$(wc -l <"$work/err")" -eq 1 ] &&
      grep -qF "no program at " "$work/err" && grep -qF "\`$target\` builds it" "$work/err" &&
      [ ! -s "$work/out" ]; echo $?)
}

expect_refusal "e2e.py" "make e2e-asan" python3 tests/e2e/e2e.py --binary "$missing" --port 1
expect_refusal "hostile.py" "make e2e-asan" python3 tests/e2e/hostile.py --binary "$missing" --port 1
expect_refusal "recovery.py" "make e2e" python3 tests/e2e/recovery.py --binary "$work/build/linux/src/qovin-local" --port 1
expect_refusal "tests/page/run.sh" "make test-page" bash tests/page/run.sh "$work/qovin-headless"
expect_refusal "bench/run.py" "make bench" python3 bench/run.py --qovin "$missing" --baseline "$missing" --port 1
expect_refusal "bench/probe_memory.py" "make bench-probes" \
  python3 bench/probe_memory.py --qovin "$missing" --baseline "$missing" --port 1

# The program is there but its drag helper is not: the checks that drag
# would each wait for it.
mkdir -p "$work/build/linux/src"
printf '#!/bin/sh\n' >"$work/build/linux/src/qovin-local"
chmod +x "$work/build/linux/src/qovin-local"
expect_refusal "e2e.py without the drag helper" "make e2e" \
  python3 tests/e2e/e2e.py --binary "$work/build/linux/src/qovin-local" --port 1

echo "missing programs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
