#!/usr/bin/env bash
# Configures and builds into build/<kind> (kind: release | address | thread).
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"
dir="build/$kind"
san=""
case "$kind" in
  release) san="" ;;
  address|thread) san="$kind" ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_SANITIZE="$san" >/dev/null
cmake --build "$dir" -j"$(nproc)"
