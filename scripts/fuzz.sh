#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan) into
# build/fuzz and runs each for a bounded time, starting from its seed corpus.
# Fails when any target crashes, leaks, runs out of memory or times out: it
# prints the target, the sanitizer's report and the input that did it
# (base64, to copy from a log), and keeps that input under build/fuzz/findings.
# A fixed finding's input belongs in the target's corpus (tests/fuzz/corpus/),
# which every build replays as an ordinary test.
#   scripts/fuzz.sh [SECONDS]             every target, SECONDS each (default 60)
#   scripts/fuzz.sh SECONDS TARGET...     only these prebuilt targets, no build
# LUMORA_FUZZ_CORPUS (default tests/fuzz/corpus) holds a folder of seeds per
# target name; LUMORA_FUZZ_FINDINGS (default build/fuzz/findings) receives
# the failing inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
corpus_root="${LUMORA_FUZZ_CORPUS:-tests/fuzz/corpus}"
findings="${LUMORA_FUZZ_FINDINGS:-build/fuzz/findings}"
. scripts/require.sh

# With LUMORA_TIMES naming a file, the seconds of the build and of the runs
# are added to it ("name<TAB>seconds" a line), for CI's stage table.
at=$SECONDS
took() {
  if [ -n "${LUMORA_TIMES:-}" ]; then printf '%s\t%d\n' "$1" $((SECONDS - at)) >>"$LUMORA_TIMES"; fi
  at=$SECONDS
}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  bash scripts/install-deps.sh
  require_tools clang:clang clang++:clang cmake:cmake
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_FUZZ=ON >/dev/null
  cmake --build build/fuzz -j"$(nproc)"
  targets=(build/fuzz/tests/fuzz/*_fuzz)
  took "build (clang, libFuzzer)"
fi
require_tools base64:coreutils

mkdir -p "$findings"
# Each target runs its whole time on one core: as many at once as there are
# cores (LUMORA_FUZZ_JOBS), each with its own scratch corpus and log, the
# results then read in the targets' order.
jobs="${LUMORA_FUZZ_JOBS:-$(nproc)}"
fuzz_one() {  # TARGET: runs it; its exit status goes to its findings folder
  local target=$1 name work artifacts status=0
  name=$(basename "$target")
  artifacts="$findings/$name"
  work=$(mktemp -d)
  if [ -d "$corpus_root/$name" ]; then cp -r "$corpus_root/$name/." "$work/"; fi
  # New inputs go to a scratch corpus; the committed seeds stay as they are.
  # Leaks count as failures (libFuzzer's -detect_leaks is on by default).
  "$target" -max_total_time="$seconds" -timeout="${LUMORA_FUZZ_UNIT_TIMEOUT:-10}" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" >"$artifacts/log" 2>&1 || status=$?
  rm -rf "$work"
  echo "$status" >"$artifacts/status"
}
failed=()
running=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  [ -x "$target" ] || { echo "FAIL: $name: no such fuzz target ($target)" >&2; failed+=("$name"); continue; }
  rm -rf "${findings:?}/$name"
  mkdir -p "$findings/$name"
  echo "== $name: ${seconds} s"
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait
took "runs (${#targets[@]} targets, ${seconds} s each)"
for target in "${targets[@]}"; do
  name=$(basename "$target")
  artifacts="$findings/$name"
  [ -f "$artifacts/status" ] || continue
  status=$(cat "$artifacts/status")
  echo "== $name"
  grep -E "^(#[0-9]+ +DONE|Done|stat::number_of_executed_units)" "$artifacts/log" || true
  inputs=("$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-* "$artifacts"/slow-unit-*)
  found=()
  for f in "${inputs[@]}"; do [ -f "$f" ] && found+=("$f"); done
  if [ "$status" -eq 0 ] && [ ${#found[@]} -eq 0 ]; then
    rm -rf "$artifacts"
    continue
  fi
  failed+=("$name")
  {
    echo "FAIL: fuzz target $name (exit $status)"
    echo "--- its report:"
    # From the first sanitizer or libFuzzer error line to the end of the log.
    sed -n '/==[0-9]*==ERROR\|^ERROR: libFuzzer\|==[0-9]*== ERROR\|runtime error:\|^SUMMARY/,$p' "$artifacts/log" | head -n 120
    for f in "${found[@]}"; do
      echo "--- input kept as $f ($(stat -c %s "$f") bytes), base64:"
      base64 -w 76 "$f"
    done
    [ ${#found[@]} -gt 0 ] || { echo "--- no input was saved; the log's last lines:"; tail -n 30 "$artifacts/log"; }
  } >&2
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing failed: ${failed[*]} (inputs and logs under $findings)" >&2
  exit 1
fi
echo "fuzzing: ${#targets[@]} targets, ${seconds} s each, ${jobs} at once, no finding"
