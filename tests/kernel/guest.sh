#!/bin/bash
# Runs inside the guest (the host's root under a tmpfs overlay, the guest's
# own /proc, /sys, /dev and configfs): each kernel test program, quietly; a
# failing one prints its output. Ends with the line the host reads:
#   KERNEL-TESTS-RESULT <passed> <failed> <skipped>
build=$1
export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
cd /tmp
. /run/lumora-env  # the host's filter and sanitizer options
passed=0 failed=0 skipped=0
echo "guest: $(uname -r), up $(cut -d' ' -f1 /proc/uptime) s"

# run NAME COMMAND...: a gtest program; its counts join the totals, its
# output is shown only when it fails.
run() {
  local name=$1 log=/tmp/$1.log rc=0
  shift
  local start=$(date +%s)
  "$@" >"$log" 2>&1 || rc=$?
  local p f s
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log")
  f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' "$log")
  s=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$log")
  p=${p:-0} f=${f:-0} s=${s:-0}
  if [ "$rc" -ne 0 ] && [ "$f" = 0 ]; then f=1; fi  # crashed or refused to run
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
  echo "guest: $name: $p passed, $f failed, $s skipped ($(( $(date +%s) - start )) s)"
  if [ "$f" != 0 ] || [ "$s" != 0 ]; then cat "$log"; fi
}

export LUMORA_KERNEL_GUEST=1 LUMORA_UDEV_RULE=$build/packaging/70-lumora.rules
export LUMORA_PROGRAM=$build/app/lumora
filter=${LUMORA_KERNEL_FILTER:+--gtest_filter=$LUMORA_KERNEL_FILTER}
for program in $LUMORA_KERNEL_PROGRAMS; do
  run "$program" "$build/tests/kernel/$program" $filter
done
echo "KERNEL-TESTS-RESULT $passed $failed $skipped"
