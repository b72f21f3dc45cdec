#!/usr/bin/env bash
# Runs a test program against a private, throw-away sound server:
#   with_pulse_server.sh <program> [args...]
# A private runtime folder (mode 700) and home keep it apart from any server of
# the user; the server has one null output (float32, 48 kHz, stereo), which is
# the default output. The server is stopped by its PID on every exit.
set -euo pipefail

if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
  echo "FATAL: this test needs the sound server: install pulseaudio and pulseaudio-utils" >&2
  exit 1
fi
[ $# -ge 1 ] || { echo "usage: $0 <program> [args...]" >&2; exit 2; }

work=$(mktemp -d /tmp/lumora-pulse-XXXXXX)
chmod 700 "$work"
mkdir -m 700 "$work/runtime" "$work/home"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
unset PULSE_SERVER PULSE_SINK PULSE_SOURCE DBUS_SESSION_BUS_ADDRESS || true

server_pid=""
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

pulseaudio --daemonize=no --exit-idle-time=-1 -n --log-target=stderr --log-level=error \
  -L 'module-null-sink sink_name=test_null format=float32le rate=48000 channels=2' \
  -L module-native-protocol-unix &
server_pid=$!

for _ in $(seq 200); do   # up to 10 s; ready in about 60 ms
  if pactl info >/dev/null 2>&1; then break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "FATAL: the sound server did not start" >&2
    exit 1
  fi
  sleep 0.05
done
pactl info >/dev/null 2>&1 || { echo "FATAL: the sound server does not answer" >&2; exit 1; }

"$@"
