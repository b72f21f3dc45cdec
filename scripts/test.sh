#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite.
# Usage: scripts/test.sh [release|address|thread]
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"
bash scripts/install-deps.sh
bash scripts/build.sh "$kind"
cd "build/$kind"
ctest --output-on-failure -j2 --timeout 600
