#!/usr/bin/env bash
# The udev rule gives the seat's user the pad and nothing else: every rule
# line is exactly one hidraw match on one accepted vendor/product pair with
# the uaccess tag (no MODE, GROUP or OWNER, no vendor-wide match), the lines
# cover each accepted pair once, and a device matches a line exactly when it
# is a hidraw node with accepted ids.
#   udev_rule_check.sh RULE_FILE CMAKE_CACHE
set -euo pipefail
rules=$1 cache=$2
fail() { echo "FAIL ($rules): $*" >&2; exit 1; }
id_of() { sed -n "s/^$1:STRING=//p" "$cache"; }
hex4() { printf '%04x' "$(( $1 ))"; }
va=$(hex4 "$(id_of LUMORA_VENDOR_A)") vb=$(hex4 "$(id_of LUMORA_VENDOR_B)")
accepted=$(printf '%s\n' "$va:$(hex4 "$(id_of LUMORA_PRODUCT_A1)")" "$va:$(hex4 "$(id_of LUMORA_PRODUCT_A2)")" \
  "$va:$(hex4 "$(id_of LUMORA_PRODUCT_A3)")" "$vb:$(hex4 "$(id_of LUMORA_PRODUCT_B1)")" | sort -u)

line_re='^SUBSYSTEM=="hidraw", ATTRS\{idVendor\}=="([0-9a-f]{4})", ATTRS\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess"$'
pairs=()
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in ''|'#'*) continue ;; esac
  [[ "$line" =~ $line_re ]] || fail "unexpected rule line: $line"
  pairs+=("${BASH_REMATCH[1]}:${BASH_REMATCH[2]}")
done <"$rules"
[ ${#pairs[@]} -gt 0 ] || fail "no rule lines"
listed=$(printf '%s\n' "${pairs[@]}" | sort)
[ "$listed" = "$(sort -u <<<"$listed")" ] || fail "a pair is listed twice"
[ "$listed" = "$accepted" ] || fail "the lines list $(echo $listed), the build accepts $(echo $accepted)"

# How udev would match a device (SUBSYSTEM of the node, ATTRS from its USB
# parent): the number of rule lines that tag it.
matches() {
  local subsystem=$1 vendor=$2 product=$3 n=0 pair
  for pair in "${pairs[@]}"; do
    [ "$subsystem" = hidraw ] && [ "$pair" = "$vendor:$product" ] && n=$((n + 1))
  done
  echo "$n"
}
while IFS= read -r pair; do
  [ "$(matches hidraw "${pair%:*}" "${pair#*:}")" = 1 ] || fail "hidraw $pair is not tagged once"
  for other in usb input tty; do
    [ "$(matches "$other" "${pair%:*}" "${pair#*:}")" = 0 ] || fail "$other $pair is tagged"
  done
done <<<"$accepted"
# Neighbours of the accepted ids: the accepted vendors with other products,
# the products under the other vendor, a common vendor with the same products.
candidates=()
for v in "$va" "$vb" 046d 0000; do
  for p in 0000 ffff $(cut -d: -f2 <<<"$accepted"); do candidates+=("$v:$p"); done
done
for c in "${candidates[@]}"; do
  grep -qx "$c" <<<"$accepted" && continue
  [ "$(matches hidraw "${c%:*}" "${c#*:}")" = 0 ] || fail "hidraw $c (not accepted) is tagged"
done
echo "udev rule: $(wc -l <<<"$accepted") accepted pairs, each tagged once; ${#candidates[@]} neighbours checked, none other tagged"
