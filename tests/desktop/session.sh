# Shared by the scripts that run the program on a real display server:
# a private work folder removed at the end with every process started into
# `pids`, a bounded wait, and a private Xvfb. Source it, then define fail().
#   . session.sh PREFIX       (sets $work; the caller keeps `set -euo pipefail`)
work=$(mktemp -d "/tmp/$1-XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# wait_for SECONDS COMMAND...: polls every 0.1 s until COMMAND succeeds.
wait_for() {
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt "$end" ] || return 1
    sleep 0.1
  done
}

# start_xvfb WxHxD: a display of our own (Xvfb picks a free number and
# writes it to fd 3, never a guessed one), exported as DISPLAY.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" 2>/dev/null &
  pids+=($!)
  wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
}
