#!/usr/bin/env bash
# The tray menu's "Presets" on a real X server with a real tray host
# (trayer), driven with xdotool as a user would: "Save current lighting as…"
# (the name typed in its dialog), choosing a preset applies it, "Delete
# preset" asks and deletes; the window's own drop-down menu opens
# "Preferences…" from its last row. The state is read back with the command line.
#   presets_tray_test.sh DEMO_PROGRAM LUMORA_PROGRAM
set -euo pipefail
program=$(realpath "$1")
cli=$(realpath "$2")
. "$(dirname "$0")/session.sh" lumora-presets-tray "$0" "$@"
fail() { echo "FAIL: $*" >&2; [ -f "$work/program.log" ] && sed 's/^/program: /' "$work/program.log" >&2; exit 1; }
for tool in Xvfb xdotool trayer gdbus; do
  command -v $tool >/dev/null || fail "missing tool $tool: run scripts/install-deps.sh"
done

mkdir -m 700 "$work/run" "$work/config"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
start_xvfb 800x768x24

prop() { "$cli" get "$1" | cut -d= -f2-; }
prop_is() { [ "$(prop "$1")" = "$2" ]; }
list_is() { [ "$("$cli" preset list | tr '\n' ',')" = "$1" ]; }
popup_shown() { question_shown; }  # a menu or a dialog: a window of another size
popup_gone() { ! question_shown; }
# presets_menu: the tray icon's menu opened, the pointer moved off it, and
# its "Presets" submenu opened by its key (P), on its first item.
presets_menu() {
  wait_for 10 popup_gone || fail "a popup is still open"
  click_at "${tray_icon[@]}" 3
  wait_for 10 popup_shown || fail "the tray icon's menu did not open"
  xdotool mousemove 10 700
  sleep 0.3
  xdotool key p
  sleep 0.3
}

start_trayer
start_program
wait_for 10 icon_docked || fail "the tray icon did not dock"
wait_for 20 prop_is FirmwareVersion 1.05 || fail "the pad did not settle"

echo "step: save as"
"$cli" set --mode breathe --color '#00ff00' --brightness 60 || fail "set"
saved=$("$cli" get)
presets_menu
xdotool key s  # "Save current lighting as…"
wait_for 10 popup_shown || fail "the name dialog did not open"
sleep 0.3
xdotool type --delay 20 'night & 1'
xdotool key Return
wait_for 10 list_is "night & 1," || fail "the menu saved: $("$cli" preset list | tr '\n' ',')"

echo "step: apply"
"$cli" set --mode flash --color '#ff0000' --brightness 100 || fail "set"
presets_menu
xdotool key Return  # the first preset
wait_for 10 prop_is Mode breathe || fail "choosing the preset left mode $(prop Mode)"
[ "$("$cli" get)" = "$saved" ] || fail "after apply: $("$cli" get)"

echo "step: delete"
presets_menu
xdotool key d Return  # "Delete preset", its first name
wait_for 10 popup_shown || fail "deleting did not ask"
sleep 0.3
xdotool key alt+y
wait_for 10 list_is "" || fail "the menu left: $("$cli" preset list | tr '\n' ',')"

echo "step: the drop-down menu's Preferences…"
wait_for 10 popup_gone || fail "a popup is still open"
click_window 23 19                # the menu button
sleep 0.3
click_window 60 $((41 + 3 * 29 + 14))  # the menu's fourth row
wait_for 10 popup_shown || fail "Preferences… did not open a dialog"
title=$(xdotool getwindowname "$(question_window)")
[ "$title" = "Preferences" ] || fail "the dialog opened is '$title'"
xdotool key Escape
wait_for 10 popup_gone || fail "the preferences dialog did not close"

"$cli" quit || fail "quit"
ends_with 10 0
echo "PASS"
