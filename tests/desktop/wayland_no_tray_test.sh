#!/usr/bin/env bash
# The program in a Wayland session without any tray (Weston, headless):
# it starts, runs and ends on SIGTERM without a word on standard error
# (no complaint of Qt about X11's tray signal, which Wayland has not).
#   wayland_no_tray_test.sh PROGRAM      (the demo program)
set -euo pipefail
program=$(realpath "$1")
. "$(dirname "$0")/session.sh" lumora-wl-tray "$0" "$@"
fail() { echo "FAIL: $*" >&2; [ -f "$work/program.log" ] && sed 's/^/program: /' "$work/program.log" >&2; exit 1; }

mkdir -m 700 "$work/run" "$work/config" "$work/home"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

weston --backend=headless-backend.so --socket=lumora-wl --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
wait_for 10 test -S "$XDG_RUNTIME_DIR/lumora-wl" || fail "weston did not start"

WAYLAND_DISPLAY=lumora-wl QT_QPA_PLATFORM=wayland "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
# The settings file is written while the window initialises, right before
# its tray icon is made; SIGTERM is handled only once the run has begun.
wait_for 15 test -s "$work/config/LumoraDemoData.bin" || fail "the program did not start"
kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "SIGTERM ended the program with $status"
! grep -q 'systemTrayWindowChanged' "$work/program.log" || fail "Qt looked for X11's tray signal"
# Not one word (this session has neither a session nor a system bus, and
# with the night preferences off neither is looked for).
! grep '' "$work/program.log" || fail "the program said something on its own"
echo "Wayland without a tray: quiet start and end"
