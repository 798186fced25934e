#!/usr/bin/env bash
# `make test` for a machine that has nothing but bash and apt: installs make
# first (everything else the make target installs itself). CI runs this too.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/apt-install-missing.sh make
exec make test "$@"
