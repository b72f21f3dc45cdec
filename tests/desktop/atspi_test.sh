#!/usr/bin/env bash
# The window through a screen reader's eyes: the program on a private Xvfb
# with Qt's accessibility bridge on, inside its own session bus (with the
# accessibility bus that at-spi2-core starts on it), walked by a pyatspi
# script (atspi_walk.py): every control's role, name and state, a button
# pressed through its accessible action reaching the pad, a slider moved
# through its accessible value.
#   atspi_test.sh TARGET   (tests/desktop/atspi_target)
set -euo pipefail
# Everything below runs in a private world with a session bus of its own,
# gone when it ends.
. "$(dirname "$0")/session.sh" lumora-atspi "$0" "$@"
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -m 700 "$work/run" "$work/config" "$work/home"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
export LUMORA_PAD_STATE_FILE="$work/pad-state"
unset WAYLAND_DISPLAY
start_xvfb 800x768x24

# The accessibility bus must be up before the program asks for it.
wait_for 20 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress || fail "the accessibility bus did not start"

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

status=0
# Debian's interpreter: pyatspi is its package, not any other python3 on PATH.
timeout 90 /usr/bin/python3 "$here/atspi_walk.py" "$LUMORA_PAD_STATE_FILE" || status=$?
kill "$program_pid" 2>/dev/null || true
# The accessibility bus launcher (and the registry it starts) end with the
# session bus, when dbus-run-session returns.
if [ "$status" -ne 0 ]; then
  echo "--- program log" >&2
  cat "$work/program.log" >&2
  fail "the accessible tree is not as expected"
fi
echo "screen reader view: all checks passed"
