#!/usr/bin/env bash
# Runs the fuzz targets: first every input of the target's corpus in the
# repository (a regression run), then new inputs for SECONDS seconds.
#
#   tests/fuzz/run.sh BUILD_DIR SECONDS [--parallel] [TARGET...]
#
# New inputs go to BUILD_DIR/corpus/TARGET, which persists between runs so
# long runs add up; the repository's corpus only holds the seeds. A finding
# stops that target and is kept as BUILD_DIR/findings/TARGET/crash-*; the
# script then ends with status 1. With --parallel the targets run at once
# (one process each). Each target prints one summary line with its run
# time, executions and the coverage it reached, also appended to
# BUILD_DIR/fuzz-history.txt.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:?build dir}"
seconds="${2:?seconds}"
shift 2
parallel=0
if [[ "${1:-}" == "--parallel" ]]; then
  parallel=1
  shift
fi
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  targets=(bridge_receiver builtin_dispatcher url reply_script event_scripts json_reader)
fi

run_target() {
  local name="$1"
  local binary="$build/tests/fuzz/fuzz_$name"
  local work="$build/corpus/$name" findings="$build/findings/$name" log="$build/logs/$name.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  # A hang or a runaway allocation is a finding too, not only a crash.
  local options=(-dict="$here/dict/$name.dict" -timeout=10 -rss_limit_mb=2560 -max_len=8192
                 -artifact_prefix="$findings/" -print_final_stats=1)

  if ! "$binary" "${options[@]}" -runs=0 "$here/corpus/$name" >"$log" 2>&1; then
    echo "$name: FINDING in the regression run over tests/fuzz/corpus/$name (see $log)"
    return 1
  fi
  local started status=0
  started=$(date +%s)
  "$binary" "${options[@]}" -max_total_time="$seconds" "$work" "$here/corpus/$name" >>"$log" 2>&1 || status=$?
  local elapsed=$(( $(date +%s) - started ))
  local last runs
  last="$(grep -a -E '^#[0-9]+' "$log" | tail -1 || true)"
  runs="$(grep -a 'stat::number_of_executed_units' "$log" | tail -1 | awk '{print $2}' || true)"
  local summary
  summary="$(printf '%s %-18s %5ss  %s executions  %s' "$(date -u +%FT%TZ)" "$name" "$elapsed" "${runs:-?}" \
    "$(sed -E 's/.*(cov: [0-9]+ ft: [0-9]+ corp: [0-9]+\/[0-9]+[a-zA-Z]*).*/\1/' <<<"$last")")"
  if [[ $status -ne 0 ]]; then
    echo "$summary  FINDING (status $status, see $log and $findings)"
    echo "$summary  FINDING" >>"$build/fuzz-history.txt"
    return 1
  fi
  echo "$summary"
  echo "$summary" >>"$build/fuzz-history.txt"
}

failed=0
if [[ $parallel -eq 1 ]]; then
  pids=()
  for name in "${targets[@]}"; do
    run_target "$name" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
else
  for name in "${targets[@]}"; do run_target "$name" || failed=1; done
fi
exit $failed
