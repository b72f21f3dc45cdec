#!/usr/bin/env bash
# The program on a real X server (Xvfb), clicked with xdotool like a user:
# without a tray host the minimise mark leaves the window minimised (within
# reach); with a real tray host (trayer, an XEmbed tray) the window hides to
# the icon and a left click on the icon brings it back, also when the tray
# starts after the program; Escape changes nothing; the close mark asks and
# Yes ends the program after saving; SIGTERM ends it at once, cleanly.
#   tray_on_x_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
. "$(dirname "$0")/session.sh" lumora-x "$0" "$@"
fail() { echo "FAIL: $*" >&2; [ -f "$work/program.log" ] && sed 's/^/program: /' "$work/program.log" >&2; exit 1; }

mkdir -m 700 "$work/run" "$work/config"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work"
export QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="lumora.window.debug=true"
# The session bus is the test's own (no StatusNotifier host there): the tray
# icon is an XEmbed one, docked by trayer.
unset WAYLAND_DISPLAY

# 800 pixels wide: trayer's icon then docks at x 777..799, y 1..23.
start_xvfb 800x768x24

start_tray() {
  start_trayer
  wait_for 10 icon_docked || fail "the tray icon did not dock in trayer"
}
logged() { grep -q "$1" "$work/program.log"; }

# 1. No tray host: the minimise mark only minimises; SIGTERM ends cleanly.
start_program
click_window 275 14
wait_for 10 logged 'minimised: no tray to hide to' || fail "the minimise mark did nothing"
window_shown || fail "without a tray the window was hidden out of reach"
kill -TERM "$program_pid"
ends_with 10 0
[ "$(cat "$work/config/LumoraDemoData.bin")" = "255|0|0|50|3|1|0" ] || fail "SIGTERM saved the settings"

# 2. A tray that appears after the start: the icon docks, hiding works.
start_program
start_tray
click_window 275 14
wait_for 10 window_hidden || fail "the minimise mark did not hide the window to a late tray"
click_at "${tray_icon[@]}"
wait_for 10 window_shown || fail "a click on the tray icon did not show the window"
kill -TERM "$program_pid"
ends_with 10 0

# 3. With the tray from the start: hide, show, Escape, close with Yes.
start_program
wait_for 10 icon_docked || fail "the tray icon did not dock in the running tray"
click_window 275 14
wait_for 10 window_hidden || fail "the minimise mark did not hide the window"
kill -0 "$program_pid" || fail "hiding ended the program"
click_at "${tray_icon[@]}"
wait_for 10 window_shown || fail "a click on the tray icon did not show the window"
wid=$(visible_window)
xdotool key --window "$wid" Escape
# Escape is handled in order with the events after it: once the close mark's
# question shows, Escape has been seen and has done nothing.
click_window 343 12
wait_for 10 question_shown || fail "the close mark did not ask (or Escape closed the window)"
window_shown || fail "Escape closed the window"
kill -0 "$program_pid" || fail "Escape ended the program"
xdotool key --window "$(question_window)" alt+y
ends_with 10 0
[ -s "$work/config/LumoraDemoData.bin" ] || fail "the close road did not save"
grep -q '^255|0|0|50|3|1|0|255|0|0|255|0|0|1|1|50|50$' "$work/config/LumoraDemoData.bin" ||
  fail "the close road saved $(cat "$work/config/LumoraDemoData.bin")"
echo "tray and quitting on X: all checks passed"
