#!/usr/bin/env bash
# The installed bash completion offers the commands, each command's options
# and each option's values: every option and property the program's own help
# lists, and values the shell reads back as typed.
#   bash_completion_test.sh COMPLETION_FILE LUMORA_PROGRAM
set -euo pipefail
. "$1"
program=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
# complete WORDS...: COMPREPLY for completing the last word ("" after a space).
complete_words() {
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _lumora
}
# complete_to "WORDS..." EXPECTED: completing the last word gives EXPECTED.
complete_to() {
  complete_words "$1"
  [ "${COMPREPLY[*]}" = "$2" ] || fail "'$1' completes to '${COMPREPLY[*]}', not '$2'"
}
# offers "WORDS..." CANDIDATE: completing the last word offers CANDIDATE among others.
offers() {
  complete_words "$1"
  local c
  for c in "${COMPREPLY[@]}"; do [ "$c" != "$2" ] || return 0; done
  fail "'$1' does not offer '$2' (offers '${COMPREPLY[*]}')"
}
complete -p lumora | grep -q -- '-F _lumora' || fail "not registered for lumora"
complete_to "lumora s" "set show"
complete_to "lumora h" "help"
complete_to "lumora help g" "get"
complete_to "lumora --b" "--background"
complete_to "lumora set --m" "--mode --music"
complete_to "lumora set --mode b" "bright breathe"
complete_to "lumora set --zones l" "left"
complete_to "lumora set --lights " "on off toggle"
complete_to "lumora set --zones left --c" "--color"
complete_to "lumora set --start-at-login o" "on off"
complete_to "lumora set --openrgb-server o" "on off"
complete_to "lumora set --op" "--openrgb-server"
complete_to "lumora get Op" "OpenRgbServer"
complete_to "lumora set --color r" "red"
complete_to "lumora get Le" "LeftColor"
complete_to "lumora get --json Li" "LightsOn LightsOffWhenLocked LightsOffWhileAsleep"
complete_to "lumora quit -" "--help"
complete_to "lumora p" "preset"
complete_to "lumora preset a" "apply"
# Preset names come from the running program's `preset list`: here a stand-in.
lumora() { [ "$*" = "preset list" ] && printf 'work\nlate night\nworkshop\n'; }
complete_to "lumora preset apply w" "work workshop"
complete_to "lumora preset delete l" 'late\ night'
complete_to "lumora preset list " ""
unset -f lumora

# What the program's help lists, completed: set's options (with the values
# each takes), get's properties, the program's own options.
set_help=$("$program" set --help) || fail "$program set --help failed"
mapfile -t set_options < <(sed -n 's/^  \(--[a-z-]*\).*/\1/p' <<<"$set_help")
[ ${#set_options[@]} -ge 10 ] || fail "set --help lists only: ${set_options[*]}"
for option in "${set_options[@]}"; do
  offers "lumora set ${option:0:4}" "$option"
  # The words it takes ("on|off|toggle"; not "0..100" nor "'#rrggbb'").
  values=$(sed -n "s/^  $option \([^ ]*\).*/\1/p" <<<"$set_help")
  [[ $values =~ ^[a-z0-9]+(\|[a-z0-9]+)+$ ]] || continue
  for value in ${values//|/ }; do offers "lumora set $option " "$value"; done
done
properties=$("$program" get --help | tr -d '\n' | sed -n 's/.*Properties: \(.*\)\..*/\1/p' | tr -d ',')
[ -n "$properties" ] || fail "get --help lists no properties"
for property in $properties; do offers "lumora get ${property:0:3}" "$property"; done
for option in $("$program" --help | sed -n 's/^ *\(-[a-z], \)\?\(--[a-z-]*\).*/\2/p'); do
  offers "lumora ${option:0:3}" "$option"
done

# Every value offered for --color reads back, on a command line, as one word
# (a bare '#' would make the rest of the line a comment), and a colour the
# help names completes.
complete_words "lumora set --color "
[ ${#COMPREPLY[@]} -gt 1 ] || fail "--color offers '${COMPREPLY[*]}'"
for candidate in "${COMPREPLY[@]}"; do
  words=$(eval "set -- $candidate --mode flash; echo \$#")
  [ "$words" = 3 ] || fail "--color offers '$candidate', which the shell reads as $words words"
done
offers "lumora set --color " '\#'
echo "bash completion: all checks passed"
