#!/usr/bin/env bash
# The README's two commands, as a newcomer types them on a minimal Debian 12
# machine (debootstrap minbase: bash and apt, no make, no compiler), each in a
# fresh root of its own (scripts/debian-root.sh) holding a copy of this work
# tree as a clone would have it.
#
#   tests/installer/readme_in_fresh_root.sh [COMMAND...]    default: ./run.sh ./test.sh
#
# ./run.sh must build the program, show the demo page headless, see it report
# ready and save a screenshot (copied to build/debian-root/); ./test.sh must
# pass. Not part of `make test`: the second runs the whole test suite again.
# Prints "N passed, N failed".
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
commands=("$@")
[ ${#commands[@]} -gt 0 ] || commands=(./run.sh ./test.sh)
source scripts/check-tally.sh

for command in "${commands[@]}"; do
  started=$(date +%s)
  name=${command#./}
  target="$root/build/debian-root/readme-$name"
  bash scripts/debian-root.sh fresh "$target"
  # What a clone holds: the tracked files and new ones not ignored.
  mkdir -p "$target/root/qovin"
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -cf - -T - | tar -xf - -C "$target/root/qovin"
  log="$root/build/debian-root/readme-$name.log"
  echo "Running $command in a fresh Debian root (output: $log)"
  set +e
  # As a newcomer's container would: no locale set at all.
  bash scripts/debian-root.sh run "$target" bash -c "unset LANG LC_ALL; cd /root/qovin && $command" >"$log" 2>&1
  status=$?
  set -e
  tail -n 5 "$log" | sed 's/^/  | /'
  minutes=$((($(date +%s) - started + 59) / 60))
  check "$command works as written on a minimal Debian 12 root (exit $status, ${minutes} min)" "$status"
  if [ "$command" = ./run.sh ]; then
    check "$command: the page reported ready" $(grep -q '^Page reported: .*"kind": "ready"' "$log"; echo $?)
    # The path it printed, inside the root.
    shot="$target$(sed -n 's/^Screenshot: //p' "$log" | tail -n 1)"
    cp "$shot" "$root/build/debian-root/readme-run-screenshot.png" 2>/dev/null || true
    check "$command: the screenshot was saved (build/debian-root/readme-run-screenshot.png)" $([ -f "$shot" ] && [ -s "$shot" ]; echo $?)
  fi
  rm -rf "$target"
done
echo "fresh root: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
