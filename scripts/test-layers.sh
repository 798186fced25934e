#!/usr/bin/env bash
# Every test layer of `make test`, each configuration built once, in order.
# Each step has a time limit, so a hang fails that step and the run goes on;
# a failed step does not stop the ones after it. Ends with one line for the
# whole run: "N passed, N failed" (steps), and a non-zero status on any failure.
#
# Environment: JOBS (2), DEMO_PORT (8443), FUZZ_TEST_SECONDS (20).
set -uo pipefail

cd "$(dirname "$0")/.."
jobs=${JOBS:-2}
port=${DEMO_PORT:-8443}
fuzz_seconds=${FUZZ_TEST_SECONDS:-20}
passed=0
failed=0
failures=()

# step NAME MINUTES COMMAND...
step() {
  local name=$1 minutes=$2
  shift 2
  local started=$SECONDS
  echo "=== $name"
  timeout --kill-after=30 "$((minutes * 60))" "$@"
  local status=$?
  local took=$((SECONDS - started))
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "=== $name: passed in ${took} s"
  else
    failed=$((failed + 1))
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
      failures+=("$name (no end within $minutes min)")
    else
      failures+=("$name (status $status)")
    fi
    echo "=== $name: FAILED (status $status) after ${took} s"
  fi
}

local_site=(--port "$port")
step "build linux" 40 bash -c "cmake --preset linux -DQOVIN_LOCAL_PORT=$port && cmake --build --preset linux -j $jobs"
step "unit tests" 15 ctest --preset linux -j "$jobs"
step "page-side scripts in Chromium" 20 bash tests/page/run.sh build/linux/tests/qovin-headless
step "end to end" 20 python3 tests/e2e/e2e.py --binary build/linux/src/qovin-local "${local_site[@]}"
step "hostile pages" 20 python3 tests/e2e/hostile.py --binary build/linux/src/qovin-local "${local_site[@]}"
step "recovery" 15 python3 tests/e2e/recovery.py --binary build/linux/src/qovin-local "${local_site[@]}"
step "make run, as the README has it" 10 bash tests/e2e/make_run_check.sh "$port"
step "build linux-asan" 45 bash -c "cmake --preset linux-asan -DQOVIN_LOCAL_PORT=$port && cmake --build --preset linux-asan -j $jobs"
step "unit tests, sanitized" 20 ctest --preset linux-asan -j "$jobs"
step "end to end, sanitized" 30 python3 tests/e2e/e2e.py --binary build/linux-asan/src/qovin-local "${local_site[@]}"
step "hostile pages, sanitized" 30 python3 tests/e2e/hostile.py --binary build/linux-asan/src/qovin-local "${local_site[@]}"
# The retry schedule's check is a minute and a half of waiting on the page's
# own timers, where the sanitizers add nothing: it runs on the plain build.
step "recovery, sanitized" 20 python3 tests/e2e/recovery.py --binary build/linux-asan/src/qovin-local "${local_site[@]}" \
  --skip retry_waits
step "thread sanitizer" 45 make --no-print-directory test-tsan JOBS="$jobs"
step "fuzz targets" 45 bash -c "cmake --preset fuzz && cmake --build --preset fuzz -j $jobs && bash tests/fuzz/run.sh build/fuzz $fuzz_seconds"
step "windows" 45 make --no-print-directory test-windows JOBS="$jobs"
step "debian package" 30 make --no-print-directory test-package JOBS="$jobs" DEMO_PORT="$port"

for failure in "${failures[@]}"; do echo "failed: $failure"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
