#!/usr/bin/env bash
# The program in a Wayland session, where a client cannot place its own
# window: Weston (kiosk shell, pixman renderer) runs as a window of a private
# Xvfb, so xdotool's clicks reach the program as real Wayland pointer input
# with the serials the compositor checks. The kiosk shell places the
# program's fixed-size window on Weston's output: centred (Weston 10, Debian
# 12) or at its top left (Weston 14, Debian 13); the test finds it either way.
#   - the window shows (its pixels appear on Weston's output);
#   - a left press in the title strip hands the drag to the compositor
#     (QWindow::startSystemMove, which Qt sends only with a valid press);
#   - a press on a control works: the Flash button shows pressed;
#   - the drop-down menu closes when another window takes the focus.
#   wayland_test.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
. "$(dirname "$0")/session.sh" lumora-wl "$0" "$@"
fail() { echo "FAIL: $*" >&2; for f in program weston; do [ -f "$work/$f.log" ] && sed "s/^/$f: /" "$work/$f.log" >&2; done; exit 1; }

mkdir -m 700 "$work/run" "$work/config"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work"
unset WAYLAND_DISPLAY

start_xvfb 800x800x24
# Weston's output window lies at 0,0 of the X screen (no window manager).
weston --backend=x11-backend.so --shell=kiosk-shell.so --use-pixman --width=800 --height=800 \
  --socket=lumora-wl --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
wait_for 10 test -S "$XDG_RUNTIME_DIR/lumora-wl" || fail "weston did not start"
# Weston draws its pointer into the output (Weston 14 starts it in the
# output's middle): the pointer goes where the window lies under either
# placement, so that it never widens the window's picture.
xdotool mousemove 300 400

WAYLAND_DISPLAY=lumora-wl QT_QPA_PLATFORM=wayland QT_LOGGING_RULES="lumora.window.debug=true" \
  "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

# The window shows: Weston's output outside the window is black; the trimmed
# picture is the window, 360 x 695, wholly on the output.
window_shown() {
  import -window root "$work/root.png" 2>/dev/null &&
    [ "$(convert "$work/root.png" -trim -format '%w %h' info:)" = "360 695" ]
}
wait_for 20 window_shown || fail "the window did not appear on Weston"
wait_for 10 grep -q 'the pad is ready' "$work/program.log" || fail "the demo's pad did not arrive"
read -r wx wy < <(convert "$work/root.png" -trim -format '%X %Y\n' info: | tr -d '+')
case "$wx $wy" in
  "220 52" | "0 0") ;;  # centred (Weston 10) or at the top left (Weston 14)
  *) fail "the window lies at $wx,$wy: neither centred nor at the output's top left" ;;
esac

# A left press in the title strip: handed to the compositor, which accepts it.
xdotool mousemove $((wx + 100)) $((wy + 10)) click 1
wait_for 10 grep -q 'title strip drag handed to the compositor: accepted' "$work/program.log" ||
  fail "the press in the title strip did not start a compositor move"

# A control works: the Flash button (178, 493) shows pressed after a click.
flash() { import -window root "$work/root.png" && convert "$work/root.png" -crop "49x26+$((wx + 154))+$((wy + 480))" +repage "$work/$1.png"; }
differ() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1 || true; }
# The button as the ready pad left it: two looks in a row that agree.
settled() { flash before && sleep 0.2 && flash again && [ "$(differ before again)" -eq 0 ]; }
wait_for 10 settled || fail "the Flash button never settled after the pad arrived"
xdotool mousemove $((wx + 178)) $((wy + 493)) click 1
pressed() { flash after && [ "$(differ before after)" -gt 50 ]; }
wait_for 10 pressed || fail "the Flash button did not change on a click ($(differ before after) pixels)"
changed=$(differ before after)

# The drop-down menu closes when another window takes the focus (on Wayland
# the menu's capture never sees a click there): open it, start another
# client (the kiosk shell gives it the focus), end that client.
menu_area() { import -window root "$work/root.png" && convert "$work/root.png" -crop "150x95+$wx+$((wy + 38))" +repage "$work/$1.png"; }
menu_area closed
xdotool mousemove $((wx + 23)) $((wy + 19)) click 1
# The pointer goes back to where it was for the closed menu's picture: Weston
# 14 draws it into the output, and the menu button lies just above the area.
xdotool mousemove $((wx + 178)) $((wy + 493))
menu_open() { menu_area open && [ "$(differ closed open)" -gt 100 ]; }
wait_for 10 menu_open || fail "the menu did not open"
# Beside our window: the output's strip that the window leaves free (right of
# it at the top left, left of it when centred), where nothing of ours is drawn.
beside() {
  local strip="$((800 - 360))x800+360+0"
  [ "$wx" -ne 0 ] && strip="${wx}x800+0+0"
  import -window root "$work/root.png" && convert "$work/root.png" -crop "$strip" +repage "$work/$1.png"
}
beside alone
WAYLAND_DISPLAY=lumora-wl weston-flower >/dev/null 2>&1 &
other=$!
pids+=("$other")
# The kiosk shell shows the other client (with the focus): over ours, where
# the menu's area then shows something else (Weston 10), or centred on the
# output, partly beside our window (Weston 14). Once it has been seen, the
# other client ends and our window comes back.
covered() {
  menu_area covering && beside other &&
    { [ "$(differ open covering)" -gt 100 ] || [ "$(differ alone other)" -gt 100 ]; }
}
wait_for 10 covered || fail "the other client never showed"
kill "$other"; wait "$other" 2>/dev/null || true
menu_closed() { menu_area after && [ "$(differ closed after)" -lt 20 ]; }
wait_for 10 menu_closed || fail "the menu stayed open after the focus went to another window"

kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "SIGTERM ended the program with $status"
echo "Wayland (Weston): window shown at $wx,$wy; title strip press moved by the compositor; Flash clicked ($changed pixels changed); the menu closed on focus loss"
