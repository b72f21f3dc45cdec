#!/usr/bin/env bash
# The manual page names every option, command and property that the
# program's own help lists (the page is written by hand; the help is what the
# program takes).
#   manual_page_test.sh MANUAL_PAGE LUMORA_PROGRAM
set -euo pipefail
page=$1 program=$2
fail() { echo "FAIL ($page): $*" >&2; exit 1; }
# The page's text with roff's escaped dashes and font changes taken out.
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")
names=$("$program" --help | sed -n 's/^ *\(-[a-z], \)\?\(--[a-z-]*\).*/\2/p')
names+=" $("$program" --help | sed -n 's/^  \([a-z]*\) .*/\1/p')"
names+=" $("$program" set --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p')"
names+=" $("$program" get --help | tr -d '\n' | sed -n 's/.*Properties: \(.*\)\..*/\1/p' | tr -d ',')"
count=0
for name in $names; do
  grep -qF -- "$name" <<<"$text" || fail "does not name $name"
  count=$((count + 1))
done
[ "$count" -ge 30 ] || fail "only $count names were read from the program's help: $names"
# The colour names the page lists are the ones the program takes.
for color in red lime navy grey cyan magenta; do
  grep -qw -- "$color" <<<"$text" || fail "does not list the colour name $color"
done
echo "manual page: names all $count options, commands and properties of the help"
