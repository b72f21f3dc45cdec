#!/usr/bin/env bash
# The fuzz step must go red on a finding. A stand-in target that overflows
# the heap, leaks or hangs on given seeds is run through scripts/fuzz.sh, which
# must fail, print the report and the input in base64, and keep the input;
# the same target built quiet must pass.
#   fuzz_script_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$(realpath "$1")
work=$(realpath -m "$2")
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/corpus"
flags=(-g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
clang++ "${flags[@]}" -o "$work/standin_fuzz" "$src/tests/fuzz/script/standin_fuzz.cpp"
clang++ "${flags[@]}" -DQUIET -o "$work/quiet_fuzz" "$src/tests/fuzz/script/standin_fuzz.cpp"

# run_fuzz NAME SEED: the stand-in (or the quiet build for NAME "quiet_fuzz")
# under the name NAME, from the one seed SEED, for 2 s.
run_fuzz() {
  local name=$1 seed=$2 binary="$work/standin_fuzz"
  [ "$name" = quiet_fuzz ] && binary="$work/quiet_fuzz"
  mkdir -p "$work/corpus/$name" "$work/bin"
  printf '%s' "$seed" >"$work/corpus/$name/seed"
  ln -sf "$binary" "$work/bin/$name"
  status=0
  LUMORA_FUZZ_CORPUS="$work/corpus" LUMORA_FUZZ_FINDINGS="$work/findings" LUMORA_FUZZ_UNIT_TIMEOUT=2 \
    bash "$src/scripts/fuzz.sh" 2 "$work/bin/$name" >"$work/$name.out" 2>&1 || status=$?
}

for road in "crash_fuzz BOOM! heap-buffer-overflow crash-" "leak_fuzz LEAK! detected.memory.leaks leak-" \
            "hang_fuzz HANG! libFuzzer:.timeout timeout-"; do
  read -r name seed report kept <<<"$road"
  run_fuzz "$name" "$seed"
  [ "$status" -ne 0 ] || { cat "$work/$name.out"; fail "$name: the fuzz step passed on input $seed"; }
  grep -q "FAIL: fuzz target $name" "$work/$name.out" || fail "$name: the failing target is not named"
  grep -Eq "$report" "$work/$name.out" || { cat "$work/$name.out"; fail "$name: no sanitizer report ($report)"; }
  grep -qx "$(printf '%s' "$seed" | base64)" "$work/$name.out" || fail "$name: the input is not printed in base64"
  ls "$work/findings/$name/$kept"* >/dev/null 2>&1 || fail "$name: the input was not kept"
  echo "ok: $name goes red on $seed and keeps the input"
done

run_fuzz quiet_fuzz BOOM!
[ "$status" -eq 0 ] || { cat "$work/quiet_fuzz.out"; fail "a quiet target failed the fuzz step"; }
echo "ok: a quiet target passes"
