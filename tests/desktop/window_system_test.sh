#!/usr/bin/env bash
# The program on a real X server (Xvfb), clicked with xdotool like a user,
# where the window system is not the usual desktop:
#   1. no window manager and no tray: after the minimise mark the window
#      (which stays mapped) still repaints, and the quit question's picture
#      goes when the question is answered No;
#   2. hidden to a tray whose host then exits, without and with a window
#      manager (openbox): the window comes back, minimised;
#   3. no ~/.config: a close with Yes creates it (0700) and saves there;
#      an empty settings file starts like a first start, kept aside.
# Every run has its own home, configuration and runtime folder.
#   window_system_test.sh PROGRAM      (the demo program)
set -euo pipefail
program=$(realpath "$1")
. "$(dirname "$0")/session.sh" lumora-winsys "$0" "$@"
fail() {
  echo "FAIL (lines ${BASH_LINENO[*]}): $*" >&2
  [ ! -s "$work/program.log" ] || { echo "the program said:" >&2; tail -n 20 "$work/program.log" >&2; }
  exit 1
}
for tool in xdotool:xdotool xprop:x11-utils xwd:x11-apps trayer:trayer openbox:openbox; do
  command -v "${tool%%:*}" >/dev/null ||
    fail "missing tool ${tool%%:*} (package ${tool#*:}): run scripts/install-deps.sh"
done

mkdir -m 700 "$work/run" "$work/config" "$work/home"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
export QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="lumora.window.debug=true"
# The session bus is the test's own (no StatusNotifier host there): the tray
# icon is an XEmbed one, docked by trayer.
unset WAYLAND_DISPLAY

# 800 pixels wide: trayer's icon then docks at x 777..799, y 1..23.
start_xvfb 800x768x24

question_gone() { ! question_shown; }
iconic() { xprop -id "$wid" WM_STATE 2>/dev/null | grep -q 'Iconic'; }
# Hidden to the tray: no longer managed (minimised is Iconic, shown Normal).
withdrawn() { ! xprop -id "$wid" WM_STATE 2>/dev/null | grep -q 'Iconic\|Normal'; }

# The window's picture, as the X server holds it (no compositing here).
picture() { xwd -silent -id "$wid" | md5sum | cut -d' ' -f1; }
# pixel X Y: one pixel of the window as rrggbb (xwd: a header of big-endian
# 32-bit fields, a colour table of 12-byte entries, then 32-bit pixels in
# the server's byte order, which is LSB first here).
pixel() {
  local f="$work/shot.xwd" hs bpl nc
  xwd -silent -id "$wid" >"$f"
  field() { od -An -tu4 --endian=big -j"$1" -N4 "$f" | tr -d ' '; }
  hs=$(field 0) bpl=$(field 48) nc=$(field 76)
  od -An -tx1 -j$((hs + nc * 12 + $2 * bpl + $1 * 4)) -N3 "$f" | awk '{print $3 $2 $1}'
}
# The state lamp lights (RGB 200, 0, 0) when the simulated pad has arrived.
lamp_on() { [ "$(pixel 129 19)" = c80000 ]; }
# Waits until two pictures in a row are the same; prints that one.
steady_picture() {
  local last now end=$((SECONDS + 10))
  last=$(picture)
  while :; do
    sleep 0.2
    now=$(picture)
    [ "$now" = "$last" ] && { echo "$now"; return 0; }
    [ $SECONDS -lt "$end" ] || fail "the window's picture never settled"
    last=$now
  done
}
start_tray() {
  start_trayer
  wait_for 10 xdotool search --class trayer ||
    fail "the tray host did not start ($(kill -0 "$tray_pid" 2>/dev/null && echo running || echo ended): $(tail -n 5 "$work/trayer.log"))"
}
close_with() {  # close_with y|n: the close mark, then the question's answer
  click_window 343 12
  wait_for 5 question_shown || fail "the quit question did not appear"
  xdotool key "alt+$1"
}
full_default_record='^255|0|0|50|3|1|0|255|0|0|255|0|0|1|1|50|50$'

# 1. No window manager, no tray: the minimise mark leaves the window mapped;
#    it must go on showing what happens in it.
start_program
wait_for 10 lamp_on || fail "the simulated pad did not arrive"
click_window 275 14
wait_for 10 grep -q 'minimised: no tray to hide to' "$work/program.log" ||
  fail "the minimise mark did nothing"
window_shown || fail "without a tray the window was hidden out of reach"
minimised=$(steady_picture)
click_window 17 677  # the lights toggle: the buttons and the preview change
changed=$(steady_picture)
[ "$changed" != "$minimised" ] || fail "the minimised (still mapped) window did not repaint"
close_with n
wait_for 5 question_gone || fail "the question stayed after No"
after=$(steady_picture)
[ "$after" = "$changed" ] || fail "the quit question's picture stayed on the window"
kill -TERM "$program_pid"
ends_with 5 0

# 3. No ~/.config (and no XDG_CONFIG_HOME): the start begins from the
#    defaults, and a close with Yes creates the folder and saves there, in
#    the demo's own file. Then an empty file: a first start, kept aside.
unset XDG_CONFIG_HOME
mkdir -m 700 "$work/home2"
export HOME="$work/home2"
start_program
wait_for 10 lamp_on || fail "the simulated pad did not arrive"
close_with y
ends_with 5 0
[ "$(stat -c %a "$HOME/.config" 2>/dev/null)" = 700 ] || fail "no ~/.config (0700) was created"
grep -q "$full_default_record" "$HOME/.config/LumoraDemoData.bin" ||
  fail "the close saved '$(cat "$HOME/.config/LumoraDemoData.bin" 2>/dev/null)'"
[ ! -e "$HOME/.config/LumoraData.bin" ] || fail "the demo wrote the program's settings file"
: >"$HOME/.config/LumoraDemoData.bin"
start_program
wait_for 10 lamp_on || fail "the simulated pad did not arrive"
close_with y
ends_with 5 0
grep -q "$full_default_record" "$HOME/.config/LumoraDemoData.bin" ||
  fail "after an empty file the close saved '$(cat "$HOME/.config/LumoraDemoData.bin")'"
[ -e "$HOME/.config/LumoraDemoData.bin.damaged" ] || fail "the empty file was not kept aside"

# 2a. Hidden to a tray whose host exits (no window manager): the window
#     comes back.
start_tray
start_program
click_window 275 14
wait_for 10 window_hidden || fail "the minimise mark did not hide the window to the tray"
kill "$tray_pid"
wait "$tray_pid" 2>/dev/null || true
wait_for 15 window_shown || fail "the tray host went and the window stayed hidden"
kill -TERM "$program_pid"
ends_with 5 0

# 2b. The same with a window manager: the window comes back minimised
#     (iconic), and the window manager shows it again.
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
wait_for 10 xprop -root _NET_SUPPORTING_WM_CHECK || fail "openbox did not start"
start_tray
start_program
click_window 275 14
wait_for 10 withdrawn || fail "the minimise mark did not hide the window (openbox)"
kill "$tray_pid"
wait "$tray_pid" 2>/dev/null || true
wait_for 15 iconic || fail "the tray host went and the window did not come back minimised ($(xprop -id "$wid" WM_STATE WM_HINTS _NET_WM_STATE 2>&1 | tr '\n' ' ') $(xwininfo -id "$wid" | grep 'Map State'))"
xdotool windowactivate "$wid"
wait_for 5 window_shown || fail "the window manager could not show the window again"
kill -TERM "$program_pid"
ends_with 5 0
echo "window systems: all checks passed"
