#!/usr/bin/env bash
# The program as installed, started headless like a user would start it:
# --version and a wrong option need no display; the window comes up on a
# private virtual X display (screenshot saved) and on a headless Wayland
# compositor (its pixels read back from the compositor's output), and SIGTERM
# ends it cleanly. It runs in a private world (tests/desktop/session.sh): its
# own lock folder, bus and processes.
#   installed_program_test.sh PROGRAM SCREENSHOT
set -euo pipefail
program=$1 shot=$(realpath -m "$2")
. "$(dirname "$0")/../desktop/session.sh" lumora-installed "$0" "$@"
fail() { echo "FAIL: $*" >&2; [ -f "$work/program.log" ] && cat "$work/program.log" >&2; exit 1; }
mkdir -m 700 "$work/run" "$work/config"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

version=$("$program" --version) || fail "--version failed"
# The installed package's version less its Debian revision: both come from
# the one version in CMakeLists.txt.
expected=$(dpkg-query -W -f='${Version}' lumora) || fail "the lumora package is not installed"
[ "$version" = "Lumora ${expected%-*}" ] || fail "--version printed '$version', not 'Lumora ${expected%-*}'"
status=0
"$program" --no-such-option >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 2 ] || fail "a wrong option ended with $status, not 2"
grep -q "Unknown option 'no-such-option'" "$work/err" || fail "no clear message for a wrong option"
echo "installed program: --version '$version', wrong option: status 2"

ends_cleanly() {  # SIGTERM ends the program at once with status 0
  kill -TERM "$1"
  local status=0
  wait "$1" || status=$?
  [ "$status" -eq 0 ] || fail "SIGTERM ended the program with $status"
}

# The window on X, on a private display.
start_xvfb 1024x768x24
"$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
wait_for 15 xdotool search --onlyvisible --name '^Lumora 2\.0$' || fail "the window did not appear on X"
wid=$(xdotool search --onlyvisible --name '^Lumora 2\.0$' | head -n1)
# The skin drawn: the window's picture has the skin's many colours.
drawn() {
  import -window "$wid" "$shot" && size=$(identify -format '%wx%h' "$shot") &&
    colours=$(convert "$shot" -format '%k' info:) && [ "$colours" -gt 50 ]
}
wait_for 15 drawn || fail "the skin was not drawn on X (${colours:-no} colours)"
[ "$size" = "360x695" ] || fail "the screenshot is $size, not 360x695"
ends_cleanly "$program_pid"
echo "installed program on X: window shown, screenshot $shot ($size, $colours colours)"

# The window on Wayland: Weston (kiosk shell) as a window of the private
# Xvfb, so its output can be read back; Qt's Wayland platform. The kiosk shell
# places the window on Weston's black output (centred by Weston 10, at the top
# left by Weston 14).
weston --backend=x11-backend.so --shell=kiosk-shell.so --use-pixman --width=800 --height=800 \
  --socket=lumora-wl --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
wait_for 10 test -S "$XDG_RUNTIME_DIR/lumora-wl" || fail "weston did not start"
# Weston draws its pointer into the output: it goes where the window lies
# under either placement, so that it never widens the window's picture.
xdotool mousemove 300 400
WAYLAND_DISPLAY=lumora-wl QT_QPA_PLATFORM=wayland "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
shown_on_wayland() {
  import -window root "$work/root.png" 2>/dev/null &&
    [ "$(convert "$work/root.png" -trim -format '%w %h' info:)" = "360 695" ] &&
    [ "$(convert "$work/root.png" -trim -format '%k' info:)" -gt 50 ]
}
wait_for 20 shown_on_wayland || fail "the window did not appear on Weston"
kill -0 "$program_pid" 2>/dev/null || fail "the program did not keep running on Wayland"
! grep -qi 'could not\|failed to\|error' "$work/program.log" || fail "the program complained on Wayland"
ends_cleanly "$program_pid"
echo "installed program on Wayland (Weston): window shown on the compositor's output, ended cleanly"
