#!/usr/bin/env bash
# Configures and builds into build/<kind> (kind: release | address | thread).
# Further arguments name the targets to build (default: everything).
# LUMORA_WERROR=ON in the environment makes warnings errors (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"
shift || true
dir="build/$kind"
san=""
# The benchmarks are built in the release build, where they are run; a
# sanitizer build runs none of them. A sanitizer build keeps line tables
# only (-g1): its reports need functions, files and lines, not the types
# and local variables that make a fifth of the compile time.
benchmarks=ON
flags=()
case "$kind" in
  release) san="" ;;
  address|thread) san="$kind" benchmarks=OFF flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG") ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_SANITIZE="$san" \
  -DLUMORA_BUILD_BENCHMARKS="$benchmarks" "${flags[@]}" \
  -DLUMORA_WERROR="${LUMORA_WERROR:-OFF}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
