#!/usr/bin/env bash
# lintian on a built package: fails on any error, and on any warning whose tag
# packaging/linux/build-deb.sh does not explain in a line
#   # lintian warning TAG: why it stays
# It also fails on such a line whose tag lintian no longer reports, so the
# explanations say what is true of the package today.
#
#   lintian_check.sh PACKAGE.deb
set -euo pipefail

deb=${1:?usage: lintian_check.sh PACKAGE.deb}
script="$(cd "$(dirname "$0")/../.." && pwd)/packaging/linux/build-deb.sh"
[ -f "$deb" ] || { echo "lintian_check.sh: no package at $deb" >&2; exit 1; }

dpkg-deb --info "$deb" >/dev/null || { echo "lintian_check.sh: $deb is not a Debian package" >&2; exit 1; }
# lintian exits non-zero when it reports an error, and also when it could not
# read the package (it then says "Skipping") or could not run at all: a
# failure without an error tag means the package was not checked.
status=0
report=$(lintian --tag-display-limit 0 "$deb" 2>&1) || status=$?
echo "$report"
if grep -q '^Skipping ' <<<"$report" || { [ "$status" -ne 0 ] && ! grep -q '^E: ' <<<"$report"; }; then
  echo "lintian_check.sh: lintian did not check $deb (exit $status)" >&2
  exit 1
fi
explained=$(sed -nE 's/^# lintian warning ([a-z0-9][a-z0-9+.-]*):.*/\1/p' "$script" | sort -u)
seen=$(sed -nE 's/^W: [^ ]+: ([a-z0-9][a-z0-9+.-]*).*/\1/p' <<<"$report" | sort -u)

failed=0
if grep -q '^E: ' <<<"$report"; then
  echo "lintian_check.sh: lintian reports errors in $deb" >&2
  failed=1
fi
for tag in $(comm -23 <(echo "$seen") <(echo "$explained")); do
  echo "lintian_check.sh: warning $tag is not explained in $script" >&2
  failed=1
done
for tag in $(comm -13 <(echo "$seen") <(echo "$explained")); do
  [ -n "$tag" ] || continue
  echo "lintian_check.sh: $script explains warning $tag, which lintian no longer reports" >&2
  failed=1
done
[ "$failed" -eq 0 ] && echo "lintian: no error; every warning explained in packaging/linux/build-deb.sh"
exit "$failed"
