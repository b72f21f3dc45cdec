#!/usr/bin/env bash
# Builds Lumora and starts it.
#   scripts/start.sh          the program, on the machine's real HID devices and sound server
#   scripts/start.sh --demo   the same window with a simulated pad and music signal
# With no display (no DISPLAY / WAYLAND_DISPLAY), the program runs on a virtual
# X display instead; a screenshot of its window is saved (path printed) and it
# keeps running until interrupted (Ctrl+C).
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/release/app/lumora
case "${1:-}" in
  --demo) program=build/release/app/lumora-demo ;;
  "") ;;
  *) echo "usage: $0 [--demo]" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh run
bash scripts/build.sh release lumora lumora-demo

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

shot="${LUMORA_SCREENSHOT:-$PWD/lumora-screenshot.png}"
runtime=$(mktemp -d /tmp/lumora-run-XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
# A display of our own: Xvfb picks a number no other server uses and writes it
# to fd 3 once it listens (a guessed number could be someone else's server,
# which would get our window and could watch it).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$runtime/display" 2>"$runtime/xvfb.log" &
xvfb_pid=$!
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 0' INT TERM
for _ in $(seq 100); do
  [ -s "$runtime/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
number=$(head -n1 "$runtime/display" 2>/dev/null || true)
# Ours: the number came from our Xvfb, which still runs and owns the socket.
socket="/tmp/.X11-unix/X$number"
if [ -z "$number" ] || ! kill -0 "$xvfb_pid" 2>/dev/null || [ ! -S "$socket" ] ||
   [ "$(stat -c %u "$socket")" != "$(id -u)" ]; then
  echo "No display found, and the virtual display could not be started (Xvfb: $(tail -n1 "$runtime/xvfb.log" 2>/dev/null))." >&2
  echo "Lumora was not started. Run it from a graphical session, or check that Xvfb works: Xvfb -displayfd 1" >&2
  exit 1
fi
display=":$number"
export DISPLAY="$display"
"$program" &
program_pid=$!
sleep 3  # start-up, the first poll for the pad, and (demo) its arrival
if import -window "Lumora 2.0" "$shot" 2>/dev/null || import -window root "$shot"; then
  echo "No display found: Lumora runs on the virtual display $display."
  echo "Screenshot of its window: $shot"
else
  echo "No display found: Lumora runs on the virtual display $display (no screenshot could be taken)."
fi
echo "On a desktop, run the same command from a graphical session to see the window."
echo "Press Ctrl+C to stop."
wait "$program_pid"
