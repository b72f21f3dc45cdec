#!/usr/bin/env bash
# Runs bench_app_cpu on Qt's offscreen platform, on a real X server (Xvfb,
# Qt's xcb platform) and on a headless Wayland compositor (Weston, Qt's
# wayland platform). The X server's and the compositor's own CPU are printed
# beside it: they do the drawing work that the program hands over. On Xvfb
# and Weston the floor program (bench_floor, beside bench_app_cpu: a bare
# widget repainting the preview's area at the preview's pace) runs too, and
# the ratio of the breathing window's CPU to the floor's is printed.
#
# The ratio that the goal is about comes from paired runs: the breathing
# window alone and the floor alone, started side by side and measuring the
# same seconds (--start-at), three times; the median of the three ratios is
# printed. On a shared machine (a virtual one, say) the speed drifts by 10 to
# 30 % from one minute to the next, and figures taken one after the other
# differ by that much whatever the programs do.
#
#   bash bench/app_cpu.sh [bench_app_cpu] [seconds per scene] [another bench_app_cpu]
#
# With a second program (another build, say the one before a change) each
# platform runs both, one after the other on the same server, so that their
# figures stand side by side under the same load.
set -euo pipefail
bench="${1:-build/release/bench/bench_app_cpu}"
seconds="${2:-10}"
other="${3:-}"
[ -x "$bench" ] || { echo "no benchmark at $bench (build it first)" >&2; exit 2; }
[ -z "$other" ] || [ -x "$other" ] || { echo "no benchmark at $other" >&2; exit 2; }
floor="$(dirname "$bench")/bench_floor"
[ -x "$floor" ] || { echo "no floor program at $floor (build bench_floor)" >&2; exit 2; }
programs=("$bench")
[ -n "$other" ] && programs+=("$other")

work="$(mktemp -d)"
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

ticks() { awk '{print $14 + $15}' "/proc/$server/stat"; }  # utime + stime, clock ticks
# Runs every program with the environment given, then the server's share.
run_all() {
  local name="$1"
  shift
  local t0 start t1 end
  t0=$(ticks)
  start=$(date +%s.%N)
  for program in "${programs[@]}"; do
    echo "-- $program"
    env "$@" "$program" "$seconds" | tee "$work/out"
  done
  echo "-- $floor"
  env "$@" "$floor" "$seconds" | tee "$work/floor"
  # The breathing window (the last program's) against the floor: only side
  # by side (the figures above were taken one after the other).
  paired "$name" shown " (goal <= 1.1)" "$@"
  paired "$name" window-sized "" "$@"
  t1=$(ticks)
  end=$(date +%s.%N)
  awk -v t="$((t1 - t0))" -v hz="$(getconf CLK_TCK)" -v s="$start" -v e="$end" -v n="$name" \
    'BEGIN { printf "  (%s itself over the whole run: %.2f %% of one core)\n", n, 100 * t / hz / (e - s) }'
}

# The breathing window and a floor scene (the bare area, or the area in a
# window of the program's size), side by side over the same seconds, three
# times: each pair's ratio, then their median.
paired() {
  local name="$1" scene="$2" goal="$3"
  shift 3
  local ratios=() start i app_cpu floor_cpu
  for i in 1 2 3; do
    # Both start at once and measure from the same moment, late enough for
    # both to have set up their scene (the pad found, the first paints).
    start=$(( $(date +%s%3N) + 4000 ))
    env "$@" "${programs[-1]}" "$seconds" --only breathe --start-at "$start" >"$work/pair-app" &
    local app=$!
    env "$@" "$floor" "$seconds" --only "$scene" --start-at "$start" >"$work/pair-floor"
    wait "$app"
    app_cpu=$(grep '^  Breathe, Interval 0' "$work/pair-app" | cut -c26- | awk '{print $1}')
    floor_cpu=$(awk -v s="$scene" '$1 == "floor" && $2 == s {print $3}' "$work/pair-floor")
    [ -n "$app_cpu" ] && [ -n "$floor_cpu" ] || { echo "a side-by-side run gave no figure" >&2; exit 1; }
    ratios+=("$(awk -v a="$app_cpu" -v f="$floor_cpu" 'BEGIN { printf "%.2f", (f > 0 ? a / f : 0) }')")
    echo "  side by side $i: breathing $app_cpu %, floor $scene $floor_cpu %: ${ratios[-1]} times"
  done
  printf '%s\n' "${ratios[@]}" | sort -n | sed -n 2p | awk -v n="$name" -v s="$scene" -v g="$goal" \
    '{ printf "  shown, breathing, side by side on %s: median %.2f times the floor %s%s\n", n, $1, s, g }'
}

echo "== offscreen"
for program in "${programs[@]}"; do
  echo "-- $program"
  QT_QPA_PLATFORM=offscreen "$program" "$seconds"
done

echo "== xcb on Xvfb"
# A display of our own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
run_all Xvfb DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
kill "$server"
wait "$server" 2>/dev/null || true
server=""

echo "== wayland on headless Weston"
if ! command -v weston >/dev/null; then
  echo "  (no weston: skipped)"
  exit 0
fi
weston --backend=headless-backend.so --socket=lumora-bench --idle-time=0 \
  >"$work/weston.log" 2>&1 &
server=$!
for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/lumora-bench" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/lumora-bench" ] || { echo "weston did not start" >&2; exit 1; }
run_all Weston WAYLAND_DISPLAY=lumora-bench QT_QPA_PLATFORM=wayland
