#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite.
# Usage: scripts/test.sh [release|address|thread] [ctest arguments...]
# A skipped test is reported as skipped; under CI (CI=true) any skip fails the
# run, since CI runs as root and nothing needs to skip there.
# With LUMORA_TIMES naming a file, the seconds of the set-up, the build and
# the suite are added to it ("name<TAB>seconds" a line), for CI's stage table.
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"
shift || true
at=$SECONDS
took() {
  if [ -n "${LUMORA_TIMES:-}" ]; then printf '%s\t%d\n' "$1" $((SECONDS - at)) >>"$LUMORA_TIMES"; fi
  at=$SECONDS
}
bash scripts/install-deps.sh
took "set-up (install-deps)"
. scripts/require.sh
require_tools cmake:cmake ctest:cmake
bash scripts/build.sh "$kind"
took "build ($kind)"
cd "build/$kind"
status=0
# (The tests' own runs of the scripts add nothing to the table.)
env -u LUMORA_TIMES ctest --output-on-failure -j2 --timeout 600 "$@" 2>&1 | tee ctest.log || status=$?
took "suite ($kind)"
skipped=$(sed -n '/^The following tests did not run:/,/^$/p' ctest.log | grep -c '(Skipped)' || true)
if [ "$status" -ne 0 ]; then
  exit "$status"
fi
if [ "$skipped" -gt 0 ]; then
  if [ "${CI:-}" = "true" ]; then
    echo "FAIL: $skipped test(s) skipped under CI, where everything must run (see above)" >&2
    exit 1
  fi
  echo "note: $skipped test(s) skipped here (listed above); run as root to run them all" >&2
fi
