#!/usr/bin/env bash
# The program's tray on a real Wayland desktop: sway with waybar's tray (a
# StatusNotifierWatcher and its host on the session bus), both Debian's.
# sway runs on a private Xvfb (its X11 backend, pixman renderer), so that
# xdotool's clicks reach it as a real pointer, as in the Weston test; sway
# refuses to run as root, so everything of the desktop (sway, waybar, its
# session bus, the program, the `lumora` client) runs as nobody.
#   - `--background` with no panel yet: the window waits hidden; waybar,
#     started 2 s later, gets the icon (its pixels in waybar's tray);
#   - a click on the icon shows the window (WindowVisible true), the
#     minimise mark hides it to the tray (WindowVisible false), the icon
#     brings it back;
#   - waybar killed while the window is hidden: the window comes back.
#   sway_tray_test.sh PROGRAM LUMORA
set -euo pipefail
if [ "${1:-}" = inner ]; then
  inner=1
  shift
fi
program=$(realpath "$1")
client=$(realpath "$2")

if [ -z "${inner:-}" ]; then
  for tool in sway waybar swaymsg setpriv; do
    command -v "$tool" >/dev/null ||
      { echo "missing tool $tool: run scripts/install-deps.sh" >&2; exit 1; }
  done
  . "$(dirname "$0")/session.sh" lumora-sway "$0" "$@"
  fail() { echo "FAIL: $*" >&2; exit 1; }
  # nobody, as which the desktop runs, exists only where we are root.
  if ! setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
    echo "SKIPPED: cannot run as nobody here (sway does not run as root)" >&2
    exit 77
  fi
  start_xvfb 1280x800x24
  chmod 755 "$work"
  mkdir -p "$work/nobody" "/run/user/$(id -u nobody)"
  chown nobody:nogroup "$work/nobody" "/run/user/$(id -u nobody)"
  chmod 700 "/run/user/$(id -u nobody)"
  # What nobody runs is copied where nobody may read it: the checkout and
  # its build may be in a folder of root's own (/root, mode 700).
  mkdir -m 755 "$work/bin"
  cp "$0" "$work/bin/sway_tray_test.sh"
  cp "$program" "$work/bin/$(basename "$program")"
  cp "$client" "$work/bin/$(basename "$client")"
  chmod -R a+rX "$work/bin"
  # Its own session bus: the root session's bus refuses another user.
  status=0
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -u DBUS_SESSION_BUS_ADDRESS HOME="$work/nobody" DISPLAY="$DISPLAY" \
    LUMORA_TEST_TIME_SCALE="${LUMORA_TEST_TIME_SCALE:-1}" LUMORA_TEST_PRIVATE=1 \
    dbus-run-session -- bash "$work/bin/sway_tray_test.sh" inner \
    "$work/bin/$(basename "$program")" "$work/bin/$(basename "$client")" || status=$?
  exit "$status"
fi

# ---- As nobody, on a session bus of its own ---------------------------------
work="$HOME"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true' EXIT
wait_for() {
  local end=$((SECONDS + $1 * ${LUMORA_TEST_TIME_SCALE:-1})); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt "$end" ] || return 1
    sleep 0.1
  done
}
fail() {
  echo "FAIL: $*" >&2
  for f in program sway waybar; do [ -f "$work/$f.log" ] && tail -n 40 "$work/$f.log" | sed "s/^/$f: /" >&2; done
  exit 1
}
mkdir -p -m 700 "$work/run"
mkdir -p "$work/config/sway" "$work/config/waybar"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
# The output fills the X screen at 0,0; no bar of sway's own (waybar is
# started by the test); a fixed-size window floats, centred.
cat >"$work/config/sway/config" <<'CONFIG'
output X11-1 resolution 1280x800 position 0 0
default_floating_border none
CONFIG
cat >"$work/config/waybar/config" <<'CONFIG'
{ "position": "top", "height": 24, "modules-right": ["tray"], "tray": { "icon-size": 16 } }
CONFIG
# A black bar, so that the icon's pixels stand out.
echo 'window#waybar { background: #000000; }' >"$work/config/waybar/style.css"

WLR_BACKENDS=x11 WLR_RENDERER=pixman WLR_X11_OUTPUTS=1 sway >"$work/sway.log" 2>&1 &
pids+=($!)
socket() { ls "$XDG_RUNTIME_DIR" | grep -m1 '^wayland-[0-9]*$'; }
wait_for 20 socket || fail "sway did not start"
export WAYLAND_DISPLAY
WAYLAND_DISPLAY=$(socket)
export SWAYSOCK
wait_for 10 eval 'SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)' || fail "no sway IPC socket"
SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)

logged() { grep -q "$1" "$work/program.log"; }
visible() { [ "$("$client" get WindowVisible 2>/dev/null | cut -d= -f2-)" = "$1" ]; }
# The program's window in sway's tree: "x y" of its content, when mapped.
window_at() {
  swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    if n.get("app_id") == sys.argv[1] and n.get("visible"):
        r, w = n["rect"], n["window_rect"]
        print(r["x"] + w["x"], r["y"] + w["y"]); sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []): walk(c)
walk(json.load(sys.stdin)); sys.exit(1)' "$(basename "$program")"
}
window_mapped() { window_at >/dev/null; }
window_unmapped() { ! window_at >/dev/null; }
# Waybar's tray: the bar's right end (the only module); the icon's pixels
# are the bar's non-black ones there.
icon_pixels() {
  import -window root -crop 60x24+1220+0 +repage "$work/bar.png" 2>/dev/null &&
    convert "$work/bar.png" -fill black -fuzz 5% -opaque black -fill white +opaque black \
      -format '%[fx:int(mean*w*h)]' info:
}
icon_shown() { [ "$(icon_pixels)" -gt 20 ]; }
# The icon's middle: the first column and row of its pixels, plus 8.
click_icon() {
  local x y
  read -r x y < <(convert "$work/bar.png" -fill black -fuzz 5% -opaque black -trim -format '%X %Y\n' info: | tr -d '+')
  xdotool mousemove $((1220 + x + 8)) $((y + 8)) click 1
}

# 1. --background before any panel: hidden, waiting for a host.
LUMORA_TEST_TRAY_HOST_WAIT_MS=$((60000 * ${LUMORA_TEST_TIME_SCALE:-1})) \
  QT_QPA_PLATFORM=wayland QT_LOGGING_RULES="lumora.window.debug=true" \
  "$program" --background >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
wait_for 20 logged 'no tray host yet' || fail "--background did not wait for a tray host"
wait_for 10 visible false || fail "WindowVisible is not false while hidden"
window_unmapped || fail "the window is on the desktop before a tray host came"

# 2. waybar 2 s later: the icon docks into it; the window stays hidden.
sleep 2
waybar >"$work/waybar.log" 2>&1 &
waybar_pid=$!
pids+=("$waybar_pid")
wait_for 20 logged 'a tray host came, the window is in the tray' || fail "the late tray host was not noticed"
wait_for 20 icon_shown || fail "the icon did not appear in waybar's tray ($(icon_pixels) pixels)"
window_unmapped || fail "the window showed although a tray host came"

# 3. The icon shows the window; the minimise mark hides it to the tray; the
#    icon brings it back.
click_icon
wait_for 10 window_mapped || fail "a click on the tray icon did not show the window"
wait_for 10 visible true || fail "WindowVisible is not true once shown"
read -r wx wy < <(window_at)
sleep 0.5  # the window takes input once mapped and focused
xdotool mousemove $((wx + 275)) $((wy + 14)) click 1
wait_for 10 logged 'hidden to the tray' || fail "the minimise mark did not hide the window to waybar's tray"
wait_for 10 window_unmapped || fail "the window stayed on the desktop"
wait_for 10 visible false || fail "WindowVisible is not false when hidden"
icon_shown || fail "the icon left waybar's tray"
click_icon
wait_for 10 window_mapped || fail "the tray icon did not bring the window back"
wait_for 10 visible true || fail "WindowVisible is not true after coming back"

# 4. Hidden again, then waybar ends: the window comes back by itself.
read -r wx wy < <(window_at)
xdotool mousemove $((wx + 275)) $((wy + 14)) click 1
wait_for 10 window_unmapped || fail "the minimise mark did not hide the window again"
kill "$waybar_pid"
wait "$waybar_pid" 2>/dev/null || true
wait_for 10 logged 'tray host left' || fail "waybar's end was not noticed"
wait_for 10 window_mapped || fail "the hidden window did not come back when the tray host left"

kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "SIGTERM ended the program with $status"
echo "sway + waybar: late host got the icon, shown and hidden through it, back when waybar left"
