#!/usr/bin/env bash
# The scripting interface end to end: the demo program (simulated pad) on a
# private session bus and a private Xvfb, driven by gdbus and by the `lumora`
# command line, watched by dbus-monitor, clicked with xdotool.
#   bus_test.sh DEMO_PROGRAM LUMORA_PROGRAM DESKTOP_ENTRY
set -euo pipefail
demo=$(realpath "$1")
cli=$(realpath "$2")
desktop_entry=$(realpath "$3")
. "$(dirname "$0")/session.sh" lumora-bus "$0" "$@"
fail() {
  echo "FAIL: $*" >&2
  [ ! -s "$work/demo.log" ] || sed "s/^/demo: /" "$work/demo.log" >&2
  exit 1
}
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "no private session bus (run under dbus-run-session)"

mkdir -m 700 "$work/run" "$work/config" "$work/home"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
start_xvfb 800x768x24

dest=(--session --dest org.lumora.Lumora)
# call METHOD ARGS...: a method of org.lumora.Lumora1; output in $out, status returned.
call() {
  local m=$1; shift
  out=$(gdbus call "${dest[@]}" --object-path /org/lumora/Lumora \
        --method "org.lumora.Lumora1.$m" "$@" 2>&1) && return 0 || return 1
}
pad() {
  local m=$1; shift
  gdbus call "${dest[@]}" --object-path /org/lumora/Lumora/SimulatedPad \
    --method "org.lumora.Lumora1.SimulatedPad.$m" "$@"
}
# The first 9 bytes of the last report the pad received, as hex.
last_report() { pad Outputs | grep -o "'[0-9a-f]*'" | tail -n1 | tr -d "'" | cut -c1-18; }
prop() { "$cli" get "$1" | cut -d= -f2-; }
prop_is() { [ "$(prop "$1")" = "$2" ]; }
name_owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.lumora.Lumora | grep -q true
}
visible_window() { xdotool search --onlyvisible --name '^Lumora 2\.0$' | head -n1; }
window_shown() { [ -n "$(visible_window)" ]; }
window_hidden() { [ -z "$(visible_window)" ]; }
click_window() { xdotool mousemove $((win_x + $1)) $((win_y + $2)) click 1; }
start_tray() {
  trayer --edge top --align right --widthtype pixel --width 100 --height 24 >/dev/null 2>&1 &
  tray_pid=$!
  pids+=("$tray_pid")
}
# The minimise mark hides the window only once the tray has taken the icon
# (before that it only minimises): click until it hides.
hide_to_tray() { click_window 275 14; wait_for 1 window_hidden; }

start_demo() {
  "$demo" >"$work/demo.log" 2>&1 &
  demo_pid=$!
  pids+=("$demo_pid")
  wait_for 15 name_owned || fail "the demo did not take its bus name"
  wait_for 15 window_shown || fail "the window did not appear"
  eval "$(xdotool getwindowgeometry --shell "$(visible_window)")"
  win_x=$X win_y=$Y
  # Attached, answered its state and settled after its version report.
  wait_for 15 prop_is FirmwareVersion 1.05 || fail "the pad did not settle: $(prop FirmwareVersion)"
}

# expect OUTCOME METHOD ARGS...: OUTCOME is ok or an error name of the interface.
# expect state PROPERTY VALUE: the property reads VALUE now.
expect() {
  local want=$1; shift
  if [ "$want" = state ]; then
    prop_is "$1" "$2" || fail "$1 reads $(prop "$1"), expected $2"
    return
  fi
  if call "$@"; then
    [ "$want" = ok ] || fail "$* succeeded, expected $want"
  else
    [ "$want" != ok ] || fail "$* failed: $out"
    grep -q "GDBus.Error:org.lumora.Lumora1.Error.$want:" <<<"$out" || fail "$*: $out, expected $want"
  fi
}

# ---- Not running -------------------------------------------------------------
status=0; "$cli" get 2>"$work/err" || status=$?
[ $status -eq 3 ] || fail "get without a running program gave $status"
grep -q "not running" "$work/err" || fail "not-running message: $(cat "$work/err")"
status=0; DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$cli" show 2>/dev/null || status=$?
[ $status -eq 3 ] || fail "show without a session bus gave $status"

start_demo

# ---- Methods and their errors --------------------------------------------------
cases=(
  "ok SetMode 'bright'"
  "InvalidArgument SetMode 'Bright'"
  "InvalidArgument SetMode ''"
  "InvalidArgument SetMode 'flash '"
  "InvalidArgument SetMode '../../etc/passwd'"
  "ok SetZones 'left'"
  "ok SetZones 'right'"
  "ok SetZones 'both'"
  "InvalidArgument SetZones 'none'"
  "ok SetColor '#000000' ''"
  "ok SetColor '#FFFFFF' 'both'"
  "InvalidArgument SetColor '00ff88' ''"
  "InvalidArgument SetColor '#00ff8' ''"
  "InvalidArgument SetColor '#00ff888' ''"
  "InvalidArgument SetColor '#gg0000' ''"
  "InvalidArgument SetColor '#00ff88' 'middle'"
  "ok SetBrightness 0"
  "ok SetBrightness 100"
  "InvalidArgument SetBrightness 101"
  "InvalidArgument SetBrightness 4294967295"
  "Disabled SetInterval 10"
  "ok SetMode 'flash'"
  "ok SetInterval 0"
  "ok SetInterval 255"
  "InvalidArgument SetInterval 256"
  "ok SetLightsOn false"
  "ok SetLightsOn false"
  "state Mode off"
  "Disabled SetInterval 10"
  "ok SetLightsOn true"
  "ok SetMusicMode true"
  "Busy SetMode 'breathe'"
  "Busy SetMode 'off'"
  "Busy SetLightsOn false"
  "Disabled SetInterval 10"
  "state Mode flash"
  "state Interval 255"
  "ok SetBrightness 60"
  "ok SetMusicMode false"
  "ok SetMode 'off'"
  "ok SetMode 'breathe'"
  "ok ShowWindow"
)
for c in "${cases[@]}"; do eval "expect $c"; done
prop_is Mode breathe || fail "after the table the mode is $(prop Mode)"
call SetMode "'nonsense'" || true
grep -q "mode: 'nonsense' is not one of off, bright, flash, breathe, auto1, auto2" <<<"$out" ||
  fail "the error does not name the argument and the accepted values: $out"

# ---- A call is a click: the pad, the state and the read-back agree ------------
expect ok SetMode "'bright'"
expect ok SetZones "'both'"
right=$(prop RightColor)
# Colours whose plain HSV round trip loses a step (0,1,3 reads back 0,0,3).
for color in 000103 00ff88 7f7f80 010000 fffffe; do
  pad ClearOutputs >/dev/null
  expect ok SetColor "'#$color'" "'left'"
  # 00 01 (Bright) 02 (left zone) 05, then the colour exactly as given.
  [ "$(last_report | cut -c1-14)" = "00010205$color" ] ||
    fail "SetColor #$color reached the pad as $(last_report)"
  prop_is LeftColor "#$color" || fail "LeftColor reads $(prop LeftColor) after #$color"
  prop_is Zones left || fail "SetColor's zones did not select the left zone"
done
prop_is RightColor "$right" || fail "the right zone's colour changed with the left one's"
expect ok SetBrightness "50"
expect ok SetColor "'#ff0000'" "'both'"
expect ok SetBrightness "50"
[ "$(last_report | cut -c1-14)" = "000100057f0000" ] || fail "brightness 50 of red sent $(last_report)"

# ---- The pad absent --------------------------------------------------------------
pad Unplug >/dev/null
wait_for 5 prop_is Connected false || fail "Connected stayed true after the unplug"
for c in "SetMode 'flash'" "SetMode 'off'" "SetColor '#123456' ''" "SetZones 'left'" \
         "SetBrightness 5" "SetInterval 5" "SetLightsOn true" "SetMusicMode true"; do
  eval "expect NotConnected $c"
done
expect InvalidArgument SetMode "'loud'"  # the arguments are read first
status=0; "$cli" set --mode flash 2>"$work/err" || status=$?
[ $status -eq 1 ] || fail "set while the pad is absent gave $status"
grep -q "not connected" "$work/err" || fail "set's refusal: $(cat "$work/err")"
pad Plug >/dev/null
wait_for 10 prop_is Connected true || fail "Connected stayed false after the plug"
wait_for 10 prop_is FirmwareVersion 1.05 || fail "no firmware after the plug"

# ---- PropertiesChanged, in order, whatever made the change ---------------------
expect ok SetMode "'bright'"
expect ok SetZones "'both'"
expect ok SetColor "'#ff0000'" "''"
dbus-monitor --session "type='signal',path='/org/lumora/Lumora',member='PropertiesChanged'" \
  >"$work/monitor" 2>&1 &
monitor_pid=$!
pids+=("$monitor_pid")
wait_for 5 grep -q NameAcquired "$work/monitor" || fail "dbus-monitor did not start"
# 1. a bus call; 2. a click on Breathe; 3. a state report from the pad: right
#    zone only, Bright, green, Interval 100.
expect ok SetMode "'flash'"
click_window 178 493
wait_for 5 prop_is Mode breathe || fail "the click on Breathe did not change Mode: $(prop Mode)"
state=$(printf '0080000001%s64%s01' 00ff00 "$(printf '0%.0s' {1..14})")
pad QueueInputReport "'$state'" >/dev/null
wait_for 5 prop_is Zones right || fail "the state report did not select the right zone"
for p in "Mode bright" "RightColor #00ff00" "Interval 100" "Brightness 100"; do
  set -- $p; prop_is "$1" "$2" || fail "$1 reads $(prop "$1") after the state report, not $2"
done
wait_for 5 grep -q '"Zones"' "$work/monitor" || fail "no PropertiesChanged for the state report"
# name=value of every change, in the order sent.
changes=$(awk '/member=PropertiesChanged/ {n = 0} /^ *string "/ {n++; if (n > 1) name = $2}
               /variant/ {v = $NF; print name "=" v}' "$work/monitor" | tr -d '"' | paste -sd' ')
want='Mode=flash Mode=breathe Interval=100 Mode=bright RightColor=#00ff00 Zones=right'
[ "$changes" = "$want" ] || fail "PropertiesChanged gave '$changes', expected '$want'"

# ---- The command line --------------------------------------------------------------
"$cli" get >"$work/all"
[ "$(cut -d= -f1 "$work/all" | paste -sd' ')" = \
  "Connected FirmwareVersion Mode Zones LeftColor RightColor Brightness Interval LightsOn MusicMode WindowVisible LightsOffWhenLocked LightsOffWhileAsleep StartAtLogin OpenRgbServer" ] ||
  fail "get lists $(cat "$work/all")"
grep -qx 'Connected=true' "$work/all" || fail "get: $(cat "$work/all")"
[ "$("$cli" get mode zones)" = "$(printf 'Mode=bright\nZones=right')" ] || fail "get mode zones"
json=$("$cli" get --json Mode Brightness LightsOn)
[ "$json" = '{"Mode": "bright", "Brightness": 100, "LightsOn": true}' ] || fail "get --json: $json"
for bad in "get Nope" "set" "set --mode" "set --mode loud" "set --brightness 101" "set --color reddish" \
           "set --mode flash --mode bright" "show now" "set --lights maybe"; do
  status=0; $cli $bad >/dev/null 2>&1 || status=$?
  [ $status -eq 2 ] || fail "'lumora $bad' gave $status, not 2"
done
"$cli" set --zones left --color '#00ff88' --brightness 80 || fail "set --zones --color"
[ "$(prop LeftColor) $(prop RightColor) $(prop Brightness)" = "#00cc6c #00ff00 80" ] ||
  fail "set --zones left --color --brightness: $(prop LeftColor) $(prop RightColor) $(prop Brightness)"
status=0; "$cli" set --interval 30 2>"$work/err" || status=$?
[ $status -eq 1 ] && grep -q "Interval slider is disabled" "$work/err" ||
  fail "set --interval in Bright gave $status: $(cat "$work/err")"
# lumora-demo's own commands reach the running demo, and take what a person types.
"$demo" set --mode FLASH --zones Both --lights ON || fail "lumora-demo set --mode FLASH --zones Both"
[ "$("$demo" get mode zones)" = "$(printf 'Mode=flash\nZones=both')" ] ||
  fail "lumora-demo get mode zones: $("$demo" get mode zones)"
# A refusal names the option that was refused and the option that helps,
# not the bus's calls.
"$cli" set --music on || fail "set --music on"
status=0; "$cli" set --mode breathe 2>"$work/err" || status=$?
[ $status -eq 1 ] && grep -qF -- "--mode breathe: music mode is on" "$work/err" &&
  grep -qF -- "(--music off)" "$work/err" && ! grep -q "SetMusicMode" "$work/err" ||
  fail "set --mode in music mode gave $status: $(cat "$work/err")"
"$cli" set --music off || fail "set --music off"
"$cli" set --mode breathe --interval 30 --lights on --music off || fail "set in click order"
[ "$(prop Mode) $(prop Interval)" = "breathe 30" ] || fail "mode then Interval"
"$cli" set --lights off && prop_is LightsOn false && prop_is Mode off || fail "set --lights off"

# ---- The desktop entry's actions: the command line ----------------------------------
action_exec() {
  awk -v head="[Desktop Action $1]" '$0 == head {f = 1; next} /^\[/ {f = 0}
                                     f && sub(/^Exec=lumora /, "") {print}' "$desktop_entry"
}
run_action() {
  local args
  args=$(action_exec "$1")
  [ -n "$args" ] || fail "the desktop entry has no action $1 running lumora"
  grep -q "^Actions=.*\b$1;" "$desktop_entry" || fail "action $1 is not listed in Actions="
  eval "\"\$cli\" $args"
}
run_action lights && prop_is LightsOn true && prop_is Mode breathe ||
  fail "the Lights on/off action did not switch the lights back on"
run_action lights && prop_is LightsOn false || fail "the Lights on/off action did not switch off"
run_action lights

# ---- ShowWindow: hidden to a tray that then went away ------------------------------
start_tray
wait_for 10 hide_to_tray || fail "the minimise mark did not hide the window to the tray"
wait_for 5 prop_is WindowVisible false || fail "WindowVisible stayed true"
kill "$tray_pid"
run_action show || fail "the Show window action"
wait_for 5 window_shown || fail "show did not bring the window back"
prop_is WindowVisible true || fail "WindowVisible after show"
# A second start shows its message and brings the running copy to the front.
start_tray
wait_for 10 hide_to_tray || fail "the minimise mark did not hide the window to the tray"
"$demo" >"$work/second.log" 2>&1 &
second=$!
pids+=("$second")
# (The second copy's message has the same caption: look for the first copy's.)
demo_shown() { [ -n "$(xdotool search --all --onlyvisible --pid "$demo_pid" --name '^Lumora 2\.0$')" ]; }
wait_for 10 demo_shown || fail "a second start did not bring the running window back"
prop_is WindowVisible true || fail "WindowVisible after a second start"
kill "$second"

# ---- Quit ---------------------------------------------------------------------------
"$cli" quit || fail "quit"
gone() { local s; s=$(ps -o stat= -p "$1" || true); [ -z "$s" ] || [[ $s == Z* ]]; }
wait_for 5 gone "$demo_pid" || fail "the program still runs after quit"
status=0; wait "$demo_pid" || status=$?
[ $status -eq 0 ] || fail "the program ended with $status after quit"
status=0; "$cli" get >/dev/null 2>&1 || status=$?
[ $status -eq 3 ] || fail "get after quit gave $status"
echo "scripting interface: all checks passed"
