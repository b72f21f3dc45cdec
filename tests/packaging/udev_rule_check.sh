#!/usr/bin/env bash
# The udev rule gives the seat's user the pad's lighting interface and nothing
# else.
#  1. Its form: a guard that lets through only a hidraw node of a USB HID
#     interface without boot protocol (class 03, subclass 00, protocol 00),
#     then rule lines that are each exactly one hidraw match on one accepted
#     vendor/product pair with the uaccess tag (no MODE, GROUP or OWNER, no
#     vendor-wide match), covering each accepted pair once, then the end label.
#  2. What udev itself makes of it: `udevadm test` runs the rule, alone, on
#     devices of a made-up sysfs tree (a private mount namespace puts the tree
#     on /sys and the rule alone in udev's rule folders): the hidraw node under
#     the lighting interface (no boot protocol) of a USB device with accepted
#     ids is tagged uaccess; the same device's boot keyboard and boot mouse
#     interfaces' hidraw nodes, the USB device itself, its input and tty nodes,
#     and hidraw nodes of neighbouring ids are not.
# Needs a mount namespace: as root, or through a user namespace; exits 77
# (skipped) when neither can be had.
#   udev_rule_check.sh RULE_FILE CMAKE_CACHE
set -euo pipefail
rules=$(realpath "$1") cache=$(realpath "$2")
fail() { echo "FAIL ($rules): $*" >&2; exit 1; }
id_of() { sed -n "s/^$1:STRING=//p" "$cache"; }
hex4() { printf '%04x' "$(( $1 ))"; }
va=$(hex4 "$(id_of LUMORA_VENDOR_A)") vb=$(hex4 "$(id_of LUMORA_VENDOR_B)")
accepted=$(printf '%s\n' "$va:$(hex4 "$(id_of LUMORA_PRODUCT_A1)")" "$va:$(hex4 "$(id_of LUMORA_PRODUCT_A2)")" \
  "$va:$(hex4 "$(id_of LUMORA_PRODUCT_A3)")" "$vb:$(hex4 "$(id_of LUMORA_PRODUCT_B1)")" | sort -u)

if [ "${LUMORA_UDEV_NAMESPACE:-}" != 1 ]; then
  line_re='^SUBSYSTEM=="hidraw", ATTRS\{idVendor\}=="([0-9a-f]{4})", ATTRS\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess"$'
  # The guard, line by line, before the pairs; the end label after them.
  guard=(
    'SUBSYSTEM!="hidraw", GOTO="lumora_end"'
    'ATTRS{bInterfaceClass}=="03", ATTRS{bInterfaceSubClass}=="00", ATTRS{bInterfaceProtocol}=="00", GOTO="lumora_pad_interface"'
    'SUBSYSTEM=="hidraw", GOTO="lumora_end"'
    'LABEL="lumora_pad_interface"'
  )
  end='LABEL="lumora_end"'
  pairs=()
  at=0
  while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in ''|'#'*) continue ;; esac
    if [ "$at" -lt ${#guard[@]} ]; then
      [ "$line" = "${guard[$at]}" ] || fail "rule line $((at + 1)) is '$line', not the guard's '${guard[$at]}'"
      at=$((at + 1))
      continue
    fi
    [ "$at" -eq ${#guard[@]} ] || fail "a line after the end label: $line"
    if [ "$line" = "$end" ]; then
      at=$((at + 1))
      continue
    fi
    [[ "$line" =~ $line_re ]] || fail "unexpected rule line: $line"
    pairs+=("${BASH_REMATCH[1]}:${BASH_REMATCH[2]}")
  done <"$rules"
  [ "$at" -eq $((${#guard[@]} + 1)) ] || fail "the rule lacks its guard or its end label"
  [ ${#pairs[@]} -gt 0 ] || fail "no rule lines"
  listed=$(printf '%s\n' "${pairs[@]}" | sort)
  [ "$listed" = "$(sort -u <<<"$listed")" ] || fail "a pair is listed twice"
  [ "$listed" = "$accepted" ] || fail "the lines list $(echo $listed), the build accepts $(echo $accepted)"

  command -v udevadm >/dev/null || fail "missing tool udevadm (package udev): run scripts/install-deps.sh"
  # The rest runs in a mount namespace of its own (root's, or a user
  # namespace's for a plain user).
  ns=(unshare --mount --propagation private)
  [ "$(id -u)" -eq 0 ] || ns=(unshare --map-root-user --mount --propagation private)
  if ! why=$("${ns[@]}" true 2>&1); then
    echo "SKIPPED: no mount namespace here (${ns[*]}: $why): udev's own match not checked" >&2
    exit 77
  fi
  LUMORA_UDEV_NAMESPACE=1 exec "${ns[@]}" bash "$0" "$rules" "$cache"
fi

# --- Inside the namespace: a made-up sysfs on /sys, only our rule for udev.
# The rule is read first: it may itself lie in a rule folder hidden below.
rule_text=$(cat "$rules")
mount -t tmpfs tmpfs /sys
mkdir -p /sys/bus/usb /sys/bus/hid /sys/class/hidraw /sys/class/input /sys/class/tty
for d in /etc/udev/rules.d /usr/lib/udev/rules.d /lib/udev/rules.d /run/udev/rules.d; do
  [ -d "$d" ] && [ ! -L "$d" ] && mount -t tmpfs tmpfs "$d"
done
rule_dir=/etc/udev/rules.d
printf '%s\n' "$rule_text" >"$rule_dir/70-lumora.rules"

n=0
# usb_device VENDOR PRODUCT: a USB device on a port of its own, with its
# first interface, a HID interface without boot protocol (the pad's lighting
# interface); sets `device` and `interface` to their folders.
usb_device() {
  n=$((n + 1))
  device="/sys/devices/pci0000:00/0000:00:14.0/usb1/1-$n"
  mkdir -p "$device"
  echo "$1" >"$device/idVendor"
  echo "$2" >"$device/idProduct"
  printf 'DEVTYPE=usb_device\nPRODUCT=%x/%x/100\n' "0x$1" "0x$2" >"$device/uevent"
  ln -s /sys/bus/usb "$device/subsystem"
  usb_interface 0 00 00
}
# usb_interface NUMBER SUBCLASS PROTOCOL: one more HID interface of `device`
# (subclass 01: boot interface; protocol 01 keyboard, 02 mouse); sets
# `interface`.
usb_interface() {
  interface="$device/${device##*/}:1.$1"
  mkdir -p "$interface"
  printf '%02x\n' "$1" >"$interface/bInterfaceNumber"
  echo 03 >"$interface/bInterfaceClass"
  echo "$2" >"$interface/bInterfaceSubClass"
  echo "$3" >"$interface/bInterfaceProtocol"
  printf 'DEVTYPE=usb_interface\n' >"$interface/uevent"
  ln -s /sys/bus/usb "$interface/subsystem"
}
# node INTERFACE SUBSYSTEM VENDOR PRODUCT: a device node of that subsystem
# below the interface (hidraw: under its HID device); sets `syspath`.
node() {
  local path
  n=$((n + 1))
  case "$2" in
    hidraw)
      path="$1/0003:${3^^}:${4^^}.$(printf '%04X' "$n")"
      mkdir -p "$path"
      printf 'HID_ID=0003:0000%s:0000%s\n' "${3^^}" "${4^^}" >"$path/uevent"
      ln -s /sys/bus/hid "$path/subsystem"
      path="$path/hidraw/hidraw$n" ;;
    input) path="$1/input/input$n/event$n" ;;
    tty) path="$1/tty/ttyACM$n" ;;
  esac
  mkdir -p "$path"
  printf 'MAJOR=%s\nMINOR=%s\nDEVNAME=%s\n' 245 "$n" "$(basename "$path")" >"$path/uevent"
  ln -s "/sys/class/$2" "$path/subsystem"
  syspath=$path
}
# tagged SYSPATH: udev's run of the rules on it gives the device the uaccess tag.
tagged() {
  local out
  out=$(SYSTEMD_DEVICE_VERIFY_SYSFS=0 udevadm test --action=add "$1" 2>/dev/null) ||
    fail "udevadm test failed on $1"
  # Debian 12's udev prints the properties at the start of a line, Debian
  # 13's indents them below a "Properties:" heading.
  grep -Eq '^[[:space:]]*DEVPATH=' <<<"$out" || fail "udevadm test did not read $1"
  grep -Eq '^[[:space:]]*CURRENT_TAGS=.*:uaccess:' <<<"$out"
}

checked=0
while IFS= read -r pair; do
  v=${pair%:*} p=${pair#*:}
  usb_device "$v" "$p"
  node "$interface" hidraw "$v" "$p"
  tagged "$syspath" || fail "udev does not tag the hidraw node of $pair"
  tagged "$device" && fail "udev tags the USB device $pair itself"
  node "$interface" input "$v" "$p"
  tagged "$syspath" && fail "udev tags an input node of $pair"
  node "$interface" tty "$v" "$p"
  tagged "$syspath" && fail "udev tags a tty of $pair"
  # A composite pad: its boot keyboard's and boot mouse's hidraw nodes stay
  # root's (the link never opens a keyboard or a mouse).
  usb_interface 1 01 01
  node "$interface" hidraw "$v" "$p"
  tagged "$syspath" && fail "udev tags the boot keyboard interface of $pair"
  usb_interface 2 01 02
  node "$interface" hidraw "$v" "$p"
  tagged "$syspath" && fail "udev tags the boot mouse interface of $pair"
  checked=$((checked + 6))
done <<<"$accepted"
# Neighbours of the accepted ids: the accepted vendors with other products,
# the products under another (common) vendor.
for v in "$va" "$vb" 046d; do
  for p in 0000 ffff $(cut -d: -f2 <<<"$accepted"); do
    grep -qx "$v:$p" <<<"$accepted" && continue
    usb_device "$v" "$p"
    node "$interface" hidraw "$v" "$p"
    tagged "$syspath" && fail "udev tags hidraw $v:$p (not accepted)"
    checked=$((checked + 1))
  done
done
echo "udev rule: the lighting interface of $(wc -l <<<"$accepted") accepted pairs tagged by udev itself, their keyboard and mouse interfaces not; $checked devices run through udevadm test"
