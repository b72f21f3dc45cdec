#!/usr/bin/env bash
# The preferences and the start as a script and the login see them, on a
# private session bus (offscreen, the demo's simulated pad, and the real
# program without a pad):
#   - a start with the night preferences off says nothing, also --background;
#   - a system bus that accepts and never completes the handshake, or
#     completes it and never answers, holds neither the window nor the bus
#     name, with the sleep preference off (never touched) or on (the log
#     says what the bus did);
#   - a preference write that cannot be saved (a file where the autostart
#     folder should be, a read-only autostart or configuration folder) is
#     answered with org.lumora.Lumora1.Error.Failed and why, `lumora set`
#     exits 1, and the preference keeps its real value, also after a restart;
#   - an entry that GNOME's settings turned off reads as off, and turning
#     start at login on writes one that is on;
#   - the demo writes its own entry, never the program's.
#   preferences_test.sh DEMO_PROGRAM LUMORA_PROGRAM
set -euo pipefail
demo=$(realpath "$1")
cli=$(realpath "$2")
. "$(dirname "$0")/session.sh" lumora-prefs "$0" "$@"
fail() {
  echo "FAIL: $*" >&2
  [ ! -s "$work/program.log" ] || sed "s/^/program: /" "$work/program.log" >&2
  exit 1
}
for tool in gdbus desktop-file-validate python3; do
  command -v $tool >/dev/null || fail "missing tool $tool: run scripts/install-deps.sh"
done

mkdir -m 700 "$work/run" "$work/config" "$work/home"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
export QT_QPA_PLATFORM=offscreen LUMORA_TEST_TRAY_HOST_WAIT_MS=500
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
unset DISPLAY WAYLAND_DISPLAY QT_LOGGING_RULES
prefs="$work/config/LumoraDemoPreferences.conf"

name_owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.lumora.Lumora | grep -q true
}
start() {  # start PROGRAM [ARGUMENTS...]
  "$@" >"$work/program.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  wait_for 10 name_owned || fail "$road: no bus name within 10 s"
}
stop() {  # a clean end: status 0 (a sanitizer's finding fails it)
  "$cli" quit || fail "$road: quit"
  local status=0
  wait "$program_pid" || status=$?
  [ $status -eq 0 ] || fail "$road: the program ended with status $status"
}
prop() { "$cli" get "$1" | cut -d= -f2-; }
prop_is() { [ "$(prop "$1")" = "$2" ]; }
expect_prop() { prop_is "$1" "$2" || fail "$road: $1 reads $(prop "$1"), expected $2"; }
# refused WHAT OPTIONS...: `lumora set` exits 1 and says WHAT.
refused() {
  local what=$1; shift
  local status=0
  "$cli" set "$@" 2>"$work/cli.err" || status=$?
  [ $status -eq 1 ] || fail "$road: 'lumora set $*' exited $status: $(cat "$work/cli.err")"
  grep -q "$what" "$work/cli.err" || fail "$road: 'lumora set $*' said: $(cat "$work/cli.err")"
}
property_set() {  # property_set NAME VALUE: Properties.Set as any client sends it
  gdbus call --session --dest org.lumora.Lumora --object-path /org/lumora/Lumora \
    --method org.freedesktop.DBus.Properties.Set org.lumora.Lumora1 "$1" "$2" 2>&1
}
read_only() { mount --bind "$1" "$1" && mount -o remount,bind,ro "$1"; }
road() { road=$1; echo "road: $road"; }
# Not one line of ours (Qt's offscreen platform says one of its own about
# the tray).
quiet() { ! grep -q "^lumora\." "$work/program.log"; }

# ---- A quiet start ---------------------------------------------------------------
road "quiet start"
start "$demo"
expect_prop WindowVisible true
stop
quiet || fail "$road: the start said: $(grep "^lumora\." "$work/program.log")"
road "quiet start in the background"
start "$demo" --background
stop
quiet || fail "$road: the start said: $(grep "^lumora\." "$work/program.log")"

# ---- A system bus that never answers ---------------------------------------------
# MODE silent: accepts and never speaks; handshake: answers the handshake,
# then never a message. Each connection is written to the log.
fake_bus() {
  python3 - "$1" "$2" "$3" <<'EOF' &
import os, socket, sys, threading
path, mode, log = sys.argv[1:]
server = socket.socket(socket.AF_UNIX)
server.bind(path)
server.listen(8)
def serve(client):
    open(log, "a").write("connection\n")
    data = b""
    while mode == "handshake" and b"\r\n" not in data:
        chunk = client.recv(256)
        if not chunk:
            return
        data += chunk
    if mode == "handshake":
        client.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
    while client.recv(256):
        pass
while True:
    client, _ = server.accept()
    threading.Thread(target=serve, args=(client,), daemon=True).start()
EOF
  pids+=($!)
  wait_for 10 test -S "$1" || fail "the fake system bus did not start"
}
for mode in silent handshake; do
  fake_bus "$work/$mode.sock" $mode "$work/$mode.log"
  : >"$work/$mode.log"
  for asleep in false true; do
    road "a system bus that stays $mode, lights off while asleep $asleep"
    printf 'lights-off-while-asleep=%s\n' $asleep >"$prefs"
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/$mode.sock" LUMORA_TEST_SYSTEM_BUS_WAIT_MS=2000 start "$demo"
    expect_prop WindowVisible true
    if [ $asleep = false ]; then
      [ ! -s "$work/$mode.log" ] || fail "$road: the system bus was touched"
      quiet || fail "$road: the start said: $(grep "^lumora\." "$work/program.log")"
    else
      case $mode in
        silent) said="did not complete the handshake within 2 s: sleep and logind's lock are not watched" ;;
        handshake) said="did not answer within 2 s: sleep and logind's lock are not watched" ;;
      esac
      wait_for 20 grep -q "lumora.night: the system bus at $work/$mode.sock $said" "$work/program.log" ||
        fail "$road: the log does not say what the bus did"
      [ -s "$work/$mode.log" ] || fail "$road: the system bus was not asked"
    fi
    stop
  done
done
rm -f "$prefs"

# ---- Writes that cannot be saved -------------------------------------------------
start "$demo"
road "a file where the autostart folder should be"
echo "not a folder" >"$work/config/autostart"
refused "autostart entry $work/config/autostart/org.lumora.LumoraDemo.desktop could not be written: Not a directory" \
  --start-at-login on
expect_prop StartAtLogin false
answer=$(property_set StartAtLogin "<true>") && fail "$road: Properties.Set answered success: $answer"
grep -q "org.lumora.Lumora1.Error.Failed" <<<"$answer" || fail "$road: Properties.Set answered $answer"
expect_prop StartAtLogin false
rm "$work/config/autostart"

road "the bus's own rules for Properties.Set"
answer=$(property_set LightsOffWhenLocked "<'yes'>") && fail "$road: a string was taken: $answer"
grep -q "org.freedesktop.DBus.Error.InvalidArgs" <<<"$answer" || fail "$road: a string: $answer"
answer=$(property_set Brightness "<uint32 5>") && fail "$road: a read-only property was set"
grep -q "org.freedesktop.DBus.Error.PropertyReadOnly" <<<"$answer" || fail "$road: read-only: $answer"
answer=$(property_set NoSuchThing "<true>") && fail "$road: an unknown property was set"
grep -q "org.freedesktop.DBus.Error.UnknownProperty" <<<"$answer" || fail "$road: unknown: $answer"
[ "$(gdbus introspect --session --dest org.lumora.Lumora --object-path /org/lumora/Lumora |
  grep -c "interface org.freedesktop.DBus.Properties")" = 1 ] || fail "$road: Properties is not described once"

road "a read-only autostart folder"
"$cli" set --start-at-login on || fail "$road: start at login on"
read_only "$work/config/autostart"
refused "could not be removed: Read-only file system" --start-at-login off
expect_prop StartAtLogin true
[ -f "$work/config/autostart/org.lumora.LumoraDemo.desktop" ] || fail "$road: the entry went"
umount "$work/config/autostart"

road "a read-only configuration folder"
"$cli" set --lights-off-when-locked on || fail "$road: lights off when locked on"
read_only "$work/config"
refused "the preferences could not be saved: .*Read-only file system" --lights-off-when-locked off
expect_prop LightsOffWhenLocked true
stop
umount "$work/config"
start "$demo"
expect_prop LightsOffWhenLocked true

# ---- The entry: GNOME's switch, and whose it is -----------------------------------
road "an entry turned off by GNOME's settings"
entry="$work/config/autostart/org.lumora.LumoraDemo.desktop"
echo "X-GNOME-Autostart-enabled=false" >>"$entry"
expect_prop StartAtLogin false
"$cli" set --start-at-login on || fail "$road: start at login on"
expect_prop StartAtLogin true
grep -qx "X-GNOME-Autostart-enabled=true" "$entry" && ! grep -q "Autostart-enabled=false" "$entry" ||
  fail "$road: the entry written: $(cat "$entry")"
desktop-file-validate "$entry" || fail "$road: the entry is not valid"
grep -qx "Exec=lumora-demo --background" "$entry" || fail "$road: the demo's entry starts $(grep Exec "$entry")"

road "the demo never touches the program's entry"
program_entry="$work/config/autostart/org.lumora.Lumora.desktop"
printf '[Desktop Entry]\nType=Application\nName=Lumora\nExec=lumora --background\n' >"$program_entry"
cp "$program_entry" "$work/program_entry"
"$cli" set --start-at-login off && "$cli" set --start-at-login on || fail "$road: off and on"
cmp -s "$program_entry" "$work/program_entry" || fail "$road: the program's entry changed"
"$cli" set --start-at-login off || fail "$road: off"
[ ! -e "$entry" ] || fail "$road: the demo's entry stayed"
cmp -s "$program_entry" "$work/program_entry" || fail "$road: the program's entry changed"
rm "$program_entry"
stop

road "the program's own entry"
start "$cli"  # the program itself: no pad here, the preferences work all the same
expect_prop StartAtLogin false
"$cli" set --start-at-login on || fail "$road: on"
desktop-file-validate "$program_entry" || fail "$road: the entry is not valid"
grep -qx "Exec=lumora --background" "$program_entry" || fail "$road: the entry starts $(grep Exec "$program_entry")"
"$cli" set --start-at-login off || fail "$road: off"
[ ! -e "$program_entry" ] || fail "$road: the entry stayed"
stop
echo "PASS"
