#!/usr/bin/env bash
# Presets end to end: the demo program (simulated pad) on a private session
# bus, driven by the `lumora preset` command line and by gdbus: save, apply
# (the window and the pad's report come back; the preset in effect sends
# nothing; music mode; the errors and exit statuses), rename, delete, and a
# restart that keeps them (the demo's own file, 0600).
#   presets_test.sh DEMO_PROGRAM LUMORA_PROGRAM
set -euo pipefail
demo=$(realpath "$1")
cli=$(realpath "$2")
. "$(dirname "$0")/session.sh" lumora-presets "$0" "$@"
fail() {
  echo "FAIL: $*" >&2
  [ ! -s "$work/demo.log" ] || sed "s/^/demo: /" "$work/demo.log" >&2
  exit 1
}
command -v gdbus >/dev/null || fail "missing tool gdbus: run scripts/install-deps.sh"

mkdir -m 700 "$work/run" "$work/config" "$work/home"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

dest=(--session --dest org.lumora.Lumora)
pad() {
  local m=$1; shift
  gdbus call "${dest[@]}" --object-path /org/lumora/Lumora/SimulatedPad \
    --method "org.lumora.Lumora1.SimulatedPad.$m" "$@"
}
report_count() { pad Outputs | { grep -o "'[0-9a-f]*'" || true; } | wc -l; }
last_report() { pad Outputs | grep -o "'[0-9a-f]*'" | tail -n1 | tr -d "'" | cut -c1-18; }
last_report_is() { [ "$(last_report)" = "$1" ]; }
prop() { "$cli" get "$1" | cut -d= -f2-; }
prop_is() { [ "$(prop "$1")" = "$2" ]; }
name_owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.lumora.Lumora | grep -q true
}
start_demo() {
  "$demo" >"$work/demo.log" 2>&1 &
  demo_pid=$!
  pids+=("$demo_pid")
  wait_for 20 name_owned || fail "the demo did not take its bus name"
  wait_for 20 prop_is FirmwareVersion 1.05 || fail "the pad did not settle"
}
stop_demo() {
  "$cli" quit || fail "quit"
  local status=0
  wait "$demo_pid" || status=$?
  [ $status -eq 0 ] || fail "the demo ended with status $status"
}
# status WANT COMMAND...: runs the command line, checks its exit status; its
# output in $out.
status() {
  local want=$1; shift
  local got=0
  out=$("$cli" "$@" 2>&1) || got=$?
  [ "$got" -eq "$want" ] || fail "lumora $*: exit $got, expected $want: $out"
}
list_is() {
  local got; got=$("$cli" preset list | tr '\n' ',')
  [ "$got" = "$1" ] || fail "preset list reads '$got', expected '$1'"
}
presets_property() {
  gdbus call "${dest[@]}" --object-path /org/lumora/Lumora \
    --method org.freedesktop.DBus.Properties.Get org.lumora.Lumora1 Presets
}

night='night 🌙 a=b|"q"'
start_demo
list_is ""

echo "step: save and apply"
status 0 set --zones both --mode breathe --color '#00ff00' --brightness 60 --interval 30
wait_for 10 last_report_is "$(last_report)"
saved_report=$(last_report)
saved_state=$("$cli" get)
status 0 preset save "  $night  "
status 0 preset save work
presets_property | grep -qF "['night 🌙 a=b|\"q\"', 'work']" || fail "the Presets property: $(presets_property)"
list_is "$night,work,"
status 0 set --mode flash --color '#ff0000' --brightness 100
status 0 preset apply "$night"
state=$("$cli" get)
[ "$state" = "$saved_state" ] || fail "after apply: $(diff <(echo "$saved_state") <(echo "$state"))"
grep -qx "Mode=breathe" <<<"$state" || fail "the saved state: $state"
wait_for 10 last_report_is "$saved_report" || fail "the pad's last report $(last_report), expected $saved_report"

echo "step: the preset in effect sends nothing"
pad ClearOutputs >/dev/null
status 0 preset apply "$night"
sleep 0.5
[ "$(report_count)" -eq 0 ] || fail "applying the preset in effect sent $(report_count) reports"

echo "step: refusals and wrong usage"
status 1 preset apply nothing-here
grep -q "no preset is named" <<<"$out" || fail "the refusal says: $out"
err=$(gdbus call "${dest[@]}" --object-path /org/lumora/Lumora --method org.lumora.Lumora1.ApplyPreset nope 2>&1) &&
  fail "ApplyPreset of a missing name succeeded"
grep -q "org.lumora.Lumora1.Error.NotFound" <<<"$err" || fail "ApplyPreset's error: $err"
status 1 preset apply Work  # case matters
status 1 preset save "   "
status 1 preset rename work "$night"
status 2 preset
status 2 preset save
status 2 preset rename one
status 2 preset frobnicate x

echo "step: music mode"
status 0 set --music on
status 0 preset save music
status 1 preset apply music
grep -q "music mode is on" <<<"$out" || fail "the music refusal says: $out"
status 0 preset apply work  # work turns Capture sound off
prop_is MusicMode false || fail "applying work left music mode on"

echo "step: rename, delete, the bus's own calls"
status 0 preset rename music Музыка
gdbus call "${dest[@]}" --object-path /org/lumora/Lumora --method org.lumora.Lumora1.DeletePreset work >/dev/null ||
  fail "DeletePreset"
list_is "$night,Музыка,"

echo "step: a restart keeps them"
stop_demo
file="$work/config/LumoraDemoPresets.conf"
[ -f "$file" ] || fail "no $file: $(ls -la "$work/config")"
[ "$(stat -c %a "$file")" = 600 ] || fail "the presets file's mode is $(stat -c %a "$file")"
[ ! -e "$work/config/LumoraPresets.conf" ] || fail "the demo wrote the program's presets file"
status 3 preset list
start_demo
list_is "$night,Музыка,"
status 0 preset apply "$night"
prop_is Mode breathe || fail "after the restart, apply gave mode $(prop Mode)"
stop_demo
echo "PASS"
