#!/usr/bin/env bash
# The lock screen, sleep and the login against real D-Bus daemons: a private
# session bus (dbus-run-session) with the GNOME screen saver's mock, a private
# dbus-daemon as the system bus with logind's mock (python3-dbusmock; every
# signal is emitted by the mock, so its sender owns the service's name), and
# the demo program on its simulated pad, driven through its run loop. For each
# road: the reports the pad received, in order, and the window's state.
#   night_test.sh DEMO_PROGRAM LUMORA_PROGRAM
set -euo pipefail
demo=$(realpath "$1")
cli=$(realpath "$2")
. "$(dirname "$0")/session.sh" lumora-night "$0" "$@"
fail() {
  echo "FAIL: $*" >&2
  [ ! -s "$work/demo.log" ] || sed "s/^/demo: /" "$work/demo.log" >&2
  exit 1
}
python=/usr/bin/python3  # Debian's interpreter: dbusmock is its package
for tool in dbus-daemon gdbus desktop-file-validate; do
  command -v $tool >/dev/null || fail "missing tool $tool: run scripts/install-deps.sh"
done
$python -c 'import dbusmock' 2>/dev/null || fail "missing python3-dbusmock: run scripts/install-deps.sh"

mkdir -m 700 "$work/run" "$work/config" "$work/home"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="lumora.night.debug=true"
unset DISPLAY WAYLAND_DISPLAY

# The system bus: a dbus-daemon of our own (the session bus's rules, so the
# mock may own logind's name), reached through DBUS_SYSTEM_BUS_ADDRESS.
dbus-daemon --session --nofork --address="unix:path=$work/system_bus" \
  --print-address=3 3>"$work/system_address" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 test -s "$work/system_address" || fail "the system bus did not start"
system_bus="unix:path=$work/system_bus"

has_name() {  # has_name BUS NAME
  gdbus call "--$1" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$2" | grep -q true
}
start_logind() {
  DBUS_SYSTEM_BUS_ADDRESS=$system_bus $python -m dbusmock --system --template logind \
    >"$work/logind.log" 2>&1 &
  logind_pid=$!
  pids+=("$logind_pid")
  export DBUS_SYSTEM_BUS_ADDRESS=$system_bus
  wait_for 15 has_name system org.freedesktop.login1 || fail "logind's mock did not start"
  gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
    --method org.freedesktop.DBus.Mock.AddSession c1 seat0 0 root true >/dev/null
}
start_screensaver() {
  $python -m dbusmock --template gnome_screensaver >"$work/saver.log" 2>&1 &
  pids+=($!)
  wait_for 15 has_name session org.gnome.ScreenSaver || fail "the screen saver's mock did not start"
}

login1() {  # login1 PATH METHOD ARGS...
  local path=$1 method=$2; shift 2
  gdbus call --system --dest org.freedesktop.login1 --object-path "$path" --method "$method" "$@" >/dev/null
}
sleep_signal() {
  login1 /org/freedesktop/login1 org.freedesktop.DBus.Mock.EmitSignal \
    org.freedesktop.login1.Manager PrepareForSleep b "[<$1>]"
}
inhibitors() {  # the sleep delay locks logind holds, one "who mode" a line
  gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
    --method org.freedesktop.login1.Manager.ListInhibitors |
    grep -o "('sleep', '[^']*', '[^']*', '[^']*'" | awk -F"'" '{print $4, $8}'
}
inhibitor_held() { [ "$(inhibitors)" = "Lumora delay" ]; }
no_inhibitor() { [ -z "$(inhibitors)" ]; }
saver() {
  gdbus call --session --dest org.gnome.ScreenSaver --object-path /org/gnome/ScreenSaver \
    --method org.gnome.ScreenSaver.SetActive "$1" >/dev/null
}
pad() {
  local m=$1; shift
  gdbus call --session --dest org.lumora.Lumora --object-path /org/lumora/Lumora/SimulatedPad \
    --method "org.lumora.Lumora1.SimulatedPad.$m" "$@"
}
# The reports the pad received since the last clear: report id, command and
# zone of each (000000 off, 000100 Bright on both zones, 000102/000101 a
# music frame of the left/right zone, 000700 the arrival's question, 000800
# the acknowledgement of a state report), with music frames folded into one
# "music" per run.
reports() {
  pad Outputs | { grep -o "'[0-9a-f]*'" || true; } | tr -d "'" | cut -c1-6 |
    sed -e 's/^00010[12]$/music/' | uniq | tr '\n' ' ' | sed 's/ $//'
}
reports_are() { [ "$(reports)" = "$1" ]; }
# A report that the window handed over may still be on the link when a call
# that sent it returns: before the next road's clear, the pad must have it.
last_report_starts() { pad Outputs | grep -o "'[0-9a-f]*'" | tail -n1 | tr -d "'" | grep -q "^$1"; }
landed() { wait_for 10 last_report_starts "$1" || fail "$road: the pad's last report is not $1: $(reports)"; }
report_count() { pad Outputs | { grep -o "'[0-9a-f]*'" || true; } | wc -l; }
report_count_at_least() { [ "$(report_count)" -ge "$1" ]; }
prop() { "$cli" get "$1" | cut -d= -f2-; }
prop_is() { [ "$(prop "$1")" = "$2" ]; }
handled() {  # handled N TEXT: the log says N times that TEXT was handled
  [ "$(grep -c -F "$2 (handled)" "$work/demo.log")" -ge "$1" ]
}
name_owned() { has_name session org.lumora.Lumora; }
start_demo() {
  : >"$work/demo.log"
  XDG_SESSION_ID=c1 "$demo" >"$work/demo.log" 2>&1 &
  demo_pid=$!
  pids+=("$demo_pid")
  wait_for 20 name_owned || fail "the demo did not take its bus name"
  wait_for 20 prop_is FirmwareVersion 1.05 || fail "the pad did not settle"
}
stop_demo() {  # a clean end: status 0 (a sanitizer's finding fails it)
  "$cli" quit || fail "quit"
  local status=0
  wait "$demo_pid" || status=$?
  [ $status -eq 0 ] || fail "the demo ended with status $status"
}
# expect WANT_REPORTS PROPERTY=VALUE...: the pad's reports since the clear
# and the window's properties now.
expect() {
  local want=$1; shift
  local got; got=$(reports)
  [ "$got" = "$want" ] || fail "${road}: the pad received '$got', expected '$want'"
  for pv in "$@"; do
    prop_is "${pv%%=*}" "${pv#*=}" || fail "${road}: ${pv%%=*} reads $(prop "${pv%%=*}"), expected ${pv#*=}"
  done
}
road() {
  road=$1
  echo "road: $road"
  if name_owned; then pad ClearOutputs >/dev/null; fi
}
locks=0 unlocks=0 sleeps=0 resumes=0
lock() { saver true; locks=$((locks + 1)); wait_for 10 handled $locks "the screen saver: locked" || fail "$road: lock not handled"; }
unlock() { saver false; unlocks=$((unlocks + 1)); wait_for 10 handled $unlocks "the screen saver: unlocked" || fail "$road: unlock not handled"; }

# ---- No logind, no screen saver, no system bus: the start is unaffected ------
road "no system bus"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-such-bus"
# A damaged preferences file: the defaults, and one warning that says what
# was ignored; the one preference it gives needs the system bus.
printf 'colour=red\nlights-off-when-locked=maybe\nlights-off-while-asleep=on\n' >"$work/config/LumoraDemoPreferences.conf"
start_demo
[ "$(grep -c "the preferences file .*LumoraDemoPreferences.conf: ignored unknown key \"colour\"; lights-off-when-locked=\"maybe\"" "$work/demo.log")" = 1 ] ||
  fail "the damaged preferences file was not said once"
prop_is LightsOffWhenLocked false || fail "a damaged preferences file did not give the defaults"
wait_for 10 grep -q "no system bus ($work/no-such-bus: No such file or directory): sleep and logind's lock are not watched" "$work/demo.log" ||
  fail "no system bus: not said"
! grep -q "screen saver" "$work/demo.log" || fail "the screen saver was looked for with its preference off"
[ "$(grep -c "lumora.night: no" "$work/demo.log" || true)" -le 1 ] || fail "more than one line: $(grep lumora.night "$work/demo.log")"
prop_is LightsOn true || fail "no bus: the lights are not on"
stop_demo
road "a system bus without logind"
export DBUS_SYSTEM_BUS_ADDRESS=$system_bus
printf 'lights-off-when-locked=true\n' >"$work/config/LumoraDemoPreferences.conf"
start_demo
wait_for 10 grep -q "logind is not on the system bus" "$work/demo.log" || fail "no logind: not said"
wait_for 10 grep -q "no screen saver on the session bus" "$work/demo.log" || fail "no screen saver: not said"
stop_demo
rm "$work/config/LumoraDemoPreferences.conf"

# ---- The preferences: off by default, kept, on the command line ------------------
start_logind
start_screensaver
start_demo
for p in LightsOffWhenLocked LightsOffWhileAsleep StartAtLogin; do
  prop_is $p false || fail "$p is not off by default"
done
no_inhibitor || fail "a sleep lock without the preference: $(inhibitors)"

road "preference off"
# Nothing is watched while the preferences are off: nothing reaches the program.
saver true; saver false; sleep_signal true; sleep_signal false
sleep "$(awk "BEGIN { print 0.3 * ${LUMORA_TEST_TIME_SCALE:-1} }")"
! grep -q "(handled)" "$work/demo.log" || fail "$road: handled: $(grep "(handled)" "$work/demo.log")"
expect "" LightsOn=true Mode=bright

"$cli" set --lights-off-when-locked on --lights-off-while-asleep on || fail "set the preferences"
prop_is LightsOffWhenLocked true || fail "LightsOffWhenLocked not set"
grep -qx "lights-off-while-asleep=true" "$work/config/LumoraDemoPreferences.conf" ||
  fail "the preferences file: $(cat "$work/config/LumoraDemoPreferences.conf")"
wait_for 10 inhibitor_held || fail "no sleep delay lock after the preference: '$(inhibitors)'"

# ---- Lock then unlock ----------------------------------------------------------------
road "lock then unlock"
lock
expect "000000" LightsOn=false Mode=off
unlock
expect "000000 000100" LightsOn=true Mode=bright

road "logind's Lock/Unlock and LockedHint"
login1 /org/freedesktop/login1/session/c1 org.freedesktop.login1.Session.Lock
wait_for 10 handled 1 "logind's Lock: locked" || fail "$road: Lock not handled"
expect "000000" LightsOn=false
login1 /org/freedesktop/login1/session/c1 org.freedesktop.login1.Session.Unlock
wait_for 10 handled 1 "logind's Unlock: unlocked" || fail "$road: Unlock not handled"
login1 /org/freedesktop/login1/session/c1 org.freedesktop.login1.Session.SetLockedHint true
wait_for 10 handled 1 "logind's LockedHint: locked" || fail "$road: LockedHint not handled"
login1 /org/freedesktop/login1/session/c1 org.freedesktop.login1.Session.SetLockedHint false
wait_for 10 handled 1 "logind's LockedHint: unlocked" || fail "$road: LockedHint not handled"
expect "000000 000100 000000 000100" LightsOn=true

road "lock while the pad reports its own state"
"$cli" set --color '#00ff00' || fail "set the colour"
landed 0001000500ff0032ff
pad ClearOutputs >/dev/null
lock
# The pad says it is lit in red: the window follows it, then goes dark again.
pad QueueInputReport "0080000001ff0000320001ff00003200000000" >/dev/null
wait_for 10 reports_are "000000 000800 000000" || fail "$road: $(reports)"
expect "000000 000800 000000" LightsOn=false
# A script's change while the lights are held off would be undone at the
# unlock: it is refused, and nothing reaches the pad.
if "$cli" set --color '#0000ff' 2>"$work/held.err"; then fail "$road: a change while locked was accepted"; fi
grep -q "held off" "$work/held.err" || fail "$road: the refusal says '$(cat "$work/held.err")'"
expect "000000 000800 000000" LightsOn=false
unlock
# The user's green comes back, not the pad's red.
expect "000000 000800 000000 000100" LightsOn=true LeftColor=#00ff00 RightColor=#00ff00
last=$(pad Outputs | grep -o "'[0-9a-f]*'" | tail -n1 | tr -d "'" | cut -c1-18)
[ "$last" = "0001000500ff0032ff" ] || fail "$road: the last report is $last, not green"

road "lock while in music mode"
"$cli" set --music on || fail "music on"
wait_for 10 reports_are music || fail "$road: no music frames: $(reports)"
pad ClearOutputs >/dev/null
lock
# Whether a frame came between the clear and the lock is the scheduler's
# choice; what counts is that none comes after the off report, also not one
# still on its way on the link when the lock came: in ten music periods a
# running timer or a late write would show.
sleep "$(awk "BEGIN { print 0.3 * ${LUMORA_TEST_TIME_SCALE:-1} }")"
locked=$(reports)
case "$locked" in
  000000 | "music 000000") ;;
  *) fail "$road: while locked the pad received '$locked', expected the off report last" ;;
esac
prop_is MusicMode false || fail "$road: music mode stays on while locked"
unlock
wait_for 10 reports_are "$locked music" || fail "$road: after the unlock the pad received '$(reports)', expected '$locked music'"
expect "$locked music" MusicMode=true LightsOn=false
"$cli" set --music off || fail "music off"
prop_is Mode bright || fail "$road: after music the mode is $(prop Mode)"

road "lock while the lights were already off"
"$cli" set --lights off || fail "lights off"
landed 000000
pad ClearOutputs >/dev/null
lock; unlock
expect "" LightsOn=false Mode=off
"$cli" set --lights on || fail "lights on"
landed 000100

# ---- Sleep then resume ----------------------------------------------------------------
road "sleep then resume"
inhibitor_held || fail "$road: no sleep lock before the sleep"
sleep_signal true; sleeps=$((sleeps + 1))
wait_for 10 no_inhibitor || fail "$road: the sleep lock was not given back"
# Given back only once the pad took the off report, and the log says so.
expect "000000" LightsOn=false
grep -q "before the sleep: the pad took the off report after [0-9]* ms; the sleep may go on" \
  "$work/demo.log" || fail "$road: the log does not say the pad took the off report"
sleep_signal false; resumes=$((resumes + 1))
wait_for 10 inhibitor_held || fail "$road: no new sleep lock after the resume"
wait_for 10 handled $resumes "PrepareForSleep(false)" || fail "$road: resume not handled"
expect "000000 000100" LightsOn=true Mode=bright
# And once more about two seconds later.
wait_for 5 report_count_at_least 3 || fail "$road: no second report: $(reports)"
expect "000000 000100" LightsOn=true

road "resume with the pad replugged during the sleep"
sleep_signal true; sleeps=$((sleeps + 1))
wait_for 10 handled $sleeps "PrepareForSleep(true)" || fail "$road: sleep not handled"
pad Unplug >/dev/null
wait_for 10 prop_is Connected false || fail "$road: the unplug was not seen"
pad Plug >/dev/null
wait_for 20 prop_is FirmwareVersion 1.05 || fail "$road: the pad did not come back"
sleep_signal false; resumes=$((resumes + 1))
wait_for 10 handled $resumes "PrepareForSleep(false)" || fail "$road: resume not handled"
wait_for 5 prop_is LightsOn true || fail "$road: the lights did not come back"
case "$(reports)" in
  "000000 000700 000800 000100") ;;
  *) fail "$road: the pad received '$(reports)'" ;;
esac

# ---- Kept across a restart; start at login -----------------------------------------
stop_demo
start_demo
prop_is LightsOffWhileAsleep true || fail "the preference was not kept across a restart"
wait_for 10 inhibitor_held || fail "no sleep lock after a restart"
entry="$work/config/autostart/org.lumora.LumoraDemo.desktop"  # the demo's own
"$cli" set --start-at-login on || fail "start at login on"
[ -f "$entry" ] || fail "no autostart entry"
desktop-file-validate "$entry" || fail "the autostart entry is not valid"
grep -qx "Exec=lumora-demo --background" "$entry" || fail "the entry's Exec: $(grep Exec "$entry")"
rm "$entry"  # turned off by another program: seen
prop_is StartAtLogin false || fail "a removed entry still reads as on"
"$cli" set --start-at-login on && "$cli" set --start-at-login off || fail "start at login on/off"
[ ! -e "$entry" ] || fail "the entry was not removed"
"$cli" set --lights-off-while-asleep off || fail "asleep off"
wait_for 10 no_inhibitor || fail "the sleep lock outlived its preference"
stop_demo
echo "PASS"
