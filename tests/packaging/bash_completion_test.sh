#!/usr/bin/env bash
# The installed bash completion offers the commands, each command's options
# and each option's values.
#   bash_completion_test.sh COMPLETION_FILE
set -euo pipefail
. "$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
# complete_to "WORDS..." EXPECTED: completing the last word gives EXPECTED.
complete_to() {
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _lumora
  [ "${COMPREPLY[*]}" = "$2" ] || fail "'$1' completes to '${COMPREPLY[*]}', not '$2'"
}
complete -p lumora | grep -q -- '-F _lumora' || fail "not registered for lumora"
complete_to "lumora s" "set show"
complete_to "lumora set --m" "--mode --music"
complete_to "lumora set --mode b" "bright breathe"
complete_to "lumora set --zones l" "left"
complete_to "lumora set --lights " "on off toggle"
complete_to "lumora set --zones left --c" "--color"
complete_to "lumora get Le" "LeftColor"
complete_to "lumora get --json Li" "LightsOn"
complete_to "lumora quit -" "--help"
echo "bash completion: all checks passed"
