#!/usr/bin/env bash
# Runs bench_app_cpu twice: on Qt's offscreen platform and on a real X server
# (Xvfb, Qt's xcb platform). The X server's own CPU is printed beside it: it
# does the drawing work of the xcb run that the program hands over.
#
#   bash bench/app_cpu.sh [path to bench_app_cpu] [seconds per scene]
set -euo pipefail
bench="${1:-build/release/bench/bench_app_cpu}"
seconds="${2:-10}"
[ -x "$bench" ] || { echo "no benchmark at $bench (build it first)" >&2; exit 2; }

work="$(mktemp -d)"
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

echo "== offscreen"
QT_QPA_PLATFORM=offscreen "$bench" "$seconds"

echo "== xcb on Xvfb"
# A display of our own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
ticks() { awk '{print $14 + $15}' "/proc/$xvfb/stat"; }  # utime + stime, clock ticks
t0=$(ticks)
start=$(date +%s.%N)
DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb "$bench" "$seconds"
t1=$(ticks)
end=$(date +%s.%N)
awk -v t="$((t1 - t0))" -v hz="$(getconf CLK_TCK)" -v s="$start" -v e="$end" \
  'BEGIN { printf "  (Xvfb itself over the whole run: %.2f %% of one core)\n", 100 * t / hz / (e - s) }'
