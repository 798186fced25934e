#!/usr/bin/env bash
# `make run` for a machine that has nothing but bash and apt: installs make
# first (everything else the make target installs itself).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/apt-install-missing.sh make
exec make run "$@"
