# Shared by the scripts that run the program on a real display server:
# a private world, a private work folder removed at the end with every
# process started into `pids`, a bounded wait, and a private Xvfb. Source it
# first thing, then define fail().
#   . session.sh PREFIX "$0" "$@"   (sets $work; the caller keeps `set -euo pipefail`)
#
# The private world: the script runs again inside its own mount and process
# namespaces (a user namespace too for a plain user; exit 77, skipped, where
# none can be had) and under its own D-Bus session bus:
#   - /run is an empty folder with only /run/user/<uid> (mode 0700) in it, so
#     the program's one-copy lock lives there: never the user's lock, never a
#     running Lumora's, and gone at the end;
#   - nothing outlives the script: when it ends, the kernel ends every process
#     of its process namespace (the bus, Xvfb, the program, a Qt helper);
#   - X displays are its own: a network namespace of its own (X's and D-Bus's
#     abstract sockets) and an empty /tmp/.X11-unix. With a shared one, two
#     tests running at once both took display :0: each Xvfb sees the other's
#     lock file name a process that its own process namespace lacks, takes the
#     lock for stale and the display for free; a program of one test then
#     reached the other test's server, or none once that one had ended
#     ("could not connect to display :0").
if [ "${LUMORA_TEST_PRIVATE:-}" != 1 ]; then
  ns=(unshare --mount --propagation private --pid --fork --kill-child --mount-proc --net)
  [ "$(id -u)" -eq 0 ] || ns+=(--map-root-user)
  if ! why=$("${ns[@]}" true 2>&1); then
    echo "SKIPPED: no private namespaces here (${ns[*]}: $why)" >&2
    exit 77
  fi
  command -v dbus-run-session >/dev/null ||
    { echo "missing tool dbus-run-session (package dbus-daemon): run scripts/install-deps.sh" >&2; exit 1; }
  shift
  exec "${ns[@]}" env LUMORA_TEST_PRIVATE=1 bash -c \
    'mount -t tmpfs -o mode=755 tmpfs /run && mkdir -p -m 700 "/run/user/$(id -u)" &&
     mkdir -p /tmp/.X11-unix && mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix &&
     exec dbus-run-session -- bash "$@"' bash "$@"
fi
work=$(mktemp -d "/tmp/$1-XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# wait_for SECONDS COMMAND...: polls every 0.1 s until COMMAND succeeds.
# The bound is for a release build; sanitizer builds run several times slower
# and their tests set LUMORA_TEST_TIME_SCALE (3 or 5), which stretches it.
wait_for() {
  local end=$((SECONDS + $1 * ${LUMORA_TEST_TIME_SCALE:-1})); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt "$end" ] || return 1
    sleep 0.1
  done
}

# start_xvfb WxHxD: a display of our own (Xvfb picks a free number and
# writes it to fd 3, never a guessed one), exported as DISPLAY. -noreset: by
# default the server resets when its last client leaves, and a client that
# connects during the reset is refused ("cannot open display"; 3 starts of the
# tray host in 60 failed so, between two programs of a test).
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
  pids+=($!)
  wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
}

# ---- The program on X (the caller sets $program before these run) ----------
# Windows of the program (its class is the program's file name) by size: the
# window (360 x 695), the tray icon (22 x 22, docked in a tray host's panel;
# it has no name of its own), a dialog such as the quit question (any other
# size: `program_windows other`).
program_windows() {  # program_windows WIDTH HEIGHT | other: their ids and X positions
  local w
  for w in $(xdotool search --onlyvisible --classname "^$(basename "$program")\$" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    case "$1" in
      other) [ "$WIDTH $HEIGHT" != "360 695" ] && [ "$WIDTH $HEIGHT" != "22 22" ] && echo "$w $X" ;;
      *) [ "$WIDTH $HEIGHT" = "$1 $2" ] && echo "$w $X" ;;
    esac
  done
  return 0
}
visible_window() { program_windows 360 695 | head -n1 | cut -d' ' -f1; }
window_shown() { [ -n "$(visible_window)" ]; }
window_hidden() { [ -z "$(visible_window)" ]; }
question_window() { program_windows other | head -n1 | cut -d' ' -f1; }
question_shown() { [ -n "$(question_window)" ]; }

# start_program: $program in the background (output in $work/program.log),
# its pid in program_pid, its window in wid at win_x, win_y.
start_program() {
  "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  wait_for 15 window_shown || fail "the window did not appear"
  wid=$(visible_window)
  eval "$(xdotool getwindowgeometry --shell "$wid")"  # X, Y
  win_x=$X win_y=$Y
}
click_at() { xdotool mousemove "$1" "$2" click "${3:-1}"; }
click_window() { click_at $((win_x + $1)) $((win_y + $2)); }  # window pixels
# start_trayer: trayer as the tray host (an XEmbed tray), its pid in
# tray_pid, its words in $work/trayer.log; on an 800-pixel-wide screen its
# icon docks at x 777..799, y 1..23, and tray_icon is the point tests click.
tray_icon=(788 12)
# The icon has docked: a 22 x 22 window of the program lies under tray_icon.
icon_docked() {
  local w x
  while read -r w x; do
    [ "$x" -le "${tray_icon[0]}" ] && [ $((x + 22)) -gt "${tray_icon[0]}" ] && return 0
  done < <(program_windows 22 22)
  return 1
}
start_trayer() {
  trayer --edge top --align right --widthtype pixel --width 100 --height 24 >"$work/trayer.log" 2>&1 &
  tray_pid=$!
  pids+=("$tray_pid")
}
ends_with() {  # ends_with SECONDS STATUS: the program ends in time with STATUS
  local end=$((SECONDS + $1))
  while kill -0 "$program_pid" 2>/dev/null; do
    [ $SECONDS -lt "$end" ] || fail "the program did not end"
    sleep 0.1
  done
  local status=0
  wait "$program_pid" || status=$?
  [ "$status" -eq "$2" ] || fail "the program ended with $status, not $2"
}
