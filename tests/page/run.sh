#!/usr/bin/env bash
# Runs the page-side script tests: headless Chromium against the real host
# core in the given qovin-headless binary. Installs what they need first:
# Debian's chromium when /usr/bin/chromium is missing, and the pinned npm
# packages (npm ci). Never downloads a browser of its own.
# Usage: tests/page/run.sh PATH/TO/qovin-headless
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
if [ $# -ne 1 ]; then
  echo "usage: $0 PATH/TO/qovin-headless" >&2
  exit 2
fi
binary="$(realpath -m "$1")"
if [ ! -f "$binary" ] || [ ! -x "$binary" ]; then
  echo "$0: no program at $binary; \`make test-page\` builds it" >&2
  exit 2
fi

# Node.js 20 or later (playwright-core requires it); installed when missing.
node="$(bash "$here/../../scripts/node20.sh")"

if [ ! -x /usr/bin/chromium ]; then
  bash "$here/../../scripts/apt-install-missing.sh" chromium
fi

cd "$here"
npm ci --no-audit --no-fund --loglevel=error
# One file at a time: each starts its own Chromium, and the machine has two cores.
QOVIN_HEADLESS="$binary" "$node" --test --test-concurrency=1 ./*.test.js
