#!/usr/bin/env bash
# --background on a real X server (Xvfb), as the login starts the program:
# a tray host (trayer) that comes after the program found none and began to
# wait gets the icon, the window stays hidden and a click on the icon shows
# it; with no tray host at all the window comes up minimised after the
# program's own wait of 10 s (a script's `show` brings it forward); a second
# start during the login makes no second copy.
#   background_test.sh DEMO_PROGRAM LUMORA_PROGRAM
set -euo pipefail
demo=$(realpath "$1")
program=$demo  # the windows the shared helpers look for are the demo's
cli=$(realpath "$2")
. "$(dirname "$0")/session.sh" lumora-bg "$0" "$@"
fail() { echo "FAIL: $*" >&2; [ -f "$work/demo.log" ] && sed 's/^/demo: /' "$work/demo.log" >&2; exit 1; }

mkdir -m 700 "$work/run" "$work/config"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work"
# The background start's steps are debug lines of the window's category.
export QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="lumora.window.debug=true"
unset WAYLAND_DISPLAY
start_xvfb 800x768x24

window_mapped() { [ -n "$(program_windows 360 695)" ]; }
name_owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.lumora.Lumora | grep -q true
}
prop_is() { [ "$("$cli" get "$1" | cut -d= -f2-)" = "$2" ]; }
logged() { grep -q "$1" "$work/demo.log"; }
start_background() {  # start_background [VARIABLE=VALUE...]: the demo's environment
  env "$@" "$demo" --background >"$work/demo.log" 2>&1 &
  demo_pid=$!
  pids+=("$demo_pid")
  wait_for 20 name_owned || fail "the demo did not take its bus name"
}
stop_demo() {  # a clean end: status 0 (a sanitizer's finding fails it)
  "$cli" quit || fail "quit"
  local status=0
  wait "$demo_pid" || status=$?
  [ $status -eq 0 ] || fail "the demo ended with status $status"
}

# 1. The tray host comes after the program began to wait (the login's race).
# The program's wait is the test's here: on a loaded or sanitized machine its
# 10 s could end before the late host has docked, which is road 2's ending.
start_background LUMORA_TEST_TRAY_HOST_WAIT_MS=$((120000 * ${LUMORA_TEST_TIME_SCALE:-1}))
wait_for 20 logged "no tray host yet, the window waits hidden" || fail "the program did not wait for a tray host"
window_mapped && fail "the window showed at a start in the background"
prop_is WindowVisible false || fail "WindowVisible is not false"
sleep 2  # the panel starts late: part of the road, not a wait for a result
start_trayer
wait_for 10 icon_docked || fail "the icon did not dock"
wait_for 10 logged "a tray host came" || fail "the coming tray host was not noticed"
window_mapped && fail "the window showed when the tray host came"

# A second start during the login: no second copy, no message, nothing shown.
status=0
timeout $((20 * ${LUMORA_TEST_TIME_SCALE:-1})) "$demo" --background >"$work/second.log" 2>&1 || status=$?
[ $status -eq 0 ] || fail "the second start ended with $status: $(cat "$work/second.log")"
copies() {  # processes running the demo's file
  local p n=0
  for p in /proc/[0-9]*; do [ "$(readlink "$p/exe" 2>/dev/null)" = "$demo" ] && n=$((n + 1)); done
  echo $n
}
[ "$(copies)" -eq 1 ] || fail "$(copies) copies run"
window_mapped && fail "the second start showed the window"

xdotool mousemove "${tray_icon[@]}" click 1
wait_for 10 window_mapped || fail "a click on the icon did not show the window"
wait_for 10 prop_is WindowVisible true || fail "WindowVisible after the click"
stop_demo

# 2. No tray host at all: after the bounded wait (the program's own, 10 s)
# the window comes up minimised.
kill "$tray_pid"
wait "$tray_pid" 2>/dev/null || true
start_background
wait_for 20 logged "no tray host yet, the window waits hidden up to 10 s" || fail "the program did not wait 10 s for a tray host"
window_mapped && fail "the window showed before the wait for a tray host ended"
wait_for 15 logged "no tray host came within 10 s" || fail "the wait for a tray host did not end"
# No window manager here: minimised, the window stays mapped (Qt says minimised).
wait_for 5 window_mapped || fail "the window is not there after the wait"
prop_is WindowVisible false || fail "the window is not minimised"
"$cli" show || fail "show"
wait_for 10 prop_is WindowVisible true || fail "the minimised window could not be brought back"
stop_demo
echo PASS
