#!/usr/bin/env bash
# Minimised on Wayland and brought back: Weston's desktop shell (it honours
# a minimise) runs as a window of a private Xvfb, so xdotool's clicks reach
# the program as real pointer input. Wayland never tells a client that it
# is minimised; the program learns it from the compositor's frames stopping.
#   - the skin's minimise mark (no tray here) minimises the window: it
#     leaves Weston's output and WindowVisible turns false;
#   - `lumora show` brings it back (a client cannot take a minimised window
#     back itself: the program maps it anew) and WindowVisible is true.
#   wayland_minimise_test.sh PROGRAM LUMORA
set -euo pipefail
program=$(realpath "$1")
client=$(realpath "$2")
. "$(dirname "$0")/session.sh" lumora-wl-min "$0" "$@"
fail() { echo "FAIL: $*" >&2; for f in program weston; do [ -f "$work/$f.log" ] && tail -n 40 "$work/$f.log" | sed "s/^/$f: /" >&2; done; exit 1; }

mkdir -m 700 "$work/run" "$work/config"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work"
unset WAYLAND_DISPLAY
# A black desktop without a panel: the program's window is all there is.
cat >"$work/config/weston.ini" <<'INI'
[shell]
background-color=0xff000000
panel-position=none
INI

start_xvfb 800x800x24
weston --backend=x11-backend.so --use-pixman --width=800 --height=800 \
  --socket=lumora-wl --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
wait_for 10 test -S "$XDG_RUNTIME_DIR/lumora-wl" || fail "weston did not start"
# Weston draws its pointer into the output: it stays in the top left
# corner, which the pictures below leave out.
xdotool mousemove 0 0

WAYLAND_DISPLAY=lumora-wl QT_QPA_PLATFORM=wayland QT_LOGGING_RULES="lumora.window.debug=true" \
  "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
logged() { grep -q "$1" "$work/program.log"; }
visible() { [ "$("$client" get WindowVisible 2>/dev/null | cut -d= -f2-)" = "$1" ]; }
# The output without the pointer's corner, trimmed to what is not black.
picture() {
  import -window root "$work/root.png" 2>/dev/null &&
    convert "$work/root.png" -fill black -draw 'rectangle 0,0 40,40' "$work/out.png" &&
    convert "$work/out.png" -trim -format '%w %h %X %Y\n' info: | tr -d '+'
}
window_shown() { picture | grep -q '^360 695 '; }
# Gone: the output was read and holds no 360-wide window any more (an
# all-black output trims to nothing: "1 1 -1 -1"; ImageMagick 7 also ends
# that trim with status 1, so only what it printed is asked).
window_gone() {
  local seen
  seen=$(picture 2>/dev/null) || true
  [ -n "$seen" ] && [ "${seen%% *}" != 360 ]
}

wait_for 20 window_shown || fail "the window did not appear on Weston ($(picture))"
wait_for 10 logged 'the pad is ready' || fail "the demo's pad did not arrive"
wait_for 10 visible true || fail "WindowVisible is not true while shown"
read -r _ _ wx wy < <(picture)

xdotool mousemove $((wx + 275)) $((wy + 14)) click 1 mousemove 0 0
wait_for 10 logged 'minimised: no tray to hide to' || fail "the minimise mark did nothing"
wait_for 10 window_gone || fail "the window stayed on Weston's output ($(picture))"
wait_for 10 visible false || fail "WindowVisible is still true while minimised"

"$client" show || fail "lumora show failed"
wait_for 10 window_shown || fail "lumora show did not bring the window back ($(picture))"
wait_for 10 visible true || fail "WindowVisible is not true once back"

kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "SIGTERM ended the program with $status"
echo "Wayland (Weston, desktop shell): minimised by the mark (WindowVisible false), back by lumora show"
