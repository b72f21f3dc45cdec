#!/usr/bin/env bash
# `cmake --install` into a scratch root: the program where a packaged program
# lives, its data under share/, no demo; the desktop entry and the metadata
# pass their validators, and the metadata names each accepted pair's
# hardware (HID and USB modalias) and no other.
#   install_tree_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
root=$(mktemp -d /tmp/lumora-install-XXXXXX)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
DESTDIR="$root" cmake --install "$build" >/dev/null
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
# The rule: in the system's udev folder for a /usr install, else under the prefix.
if [ "$prefix" = /usr ]; then rules=$(pkg-config --variable=udevdir udev 2>/dev/null || echo /lib/udev)/rules.d
else rules="$prefix/lib/udev/rules.d"; fi
for f in "$prefix/bin/lumora" "$rules/70-lumora.rules" \
         "$prefix/share/applications/org.lumora.Lumora.desktop" \
         "$prefix/share/metainfo/org.lumora.Lumora.metainfo.xml" \
         "$prefix/share/man/man1/lumora.1.gz" "$prefix/share/doc/lumora/copyright" \
         "$prefix/share/bash-completion/completions/lumora"; do
  [ -f "$root$f" ] || fail "not installed: $f"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$root$prefix/share/icons/hicolor/${size}x${size}/apps/lumora.png"
  [ "$(file -b "$icon" | grep -o "$size x $size")" = "$size x $size" ] || fail "no ${size}x${size} icon"
done
[ -x "$root$prefix/bin/lumora" ] || fail "the program is not executable"
[ ! -e "$root$prefix/bin/lumora-demo" ] || fail "the demo was installed"
desktop-file-validate "$root$prefix/share/applications/org.lumora.Lumora.desktop"
metainfo="$root$prefix/share/metainfo/org.lumora.Lumora.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" >"$root/validate.log" 2>&1 ||
  { cat "$root/validate.log"; fail "appstreamcli"; }

# The modaliases against the accepted pairs of the build.
id_of() { sed -n "s/^$1:STRING=//p" "$build/CMakeCache.txt"; }
hex4() { printf '%04X' "$(( $1 ))"; }
va=$(hex4 "$(id_of LUMORA_VENDOR_A)") vb=$(hex4 "$(id_of LUMORA_VENDOR_B)")
expected=""
for pair in "$va:$(hex4 "$(id_of LUMORA_PRODUCT_A1)")" "$va:$(hex4 "$(id_of LUMORA_PRODUCT_A2)")" \
            "$va:$(hex4 "$(id_of LUMORA_PRODUCT_A3)")" "$vb:$(hex4 "$(id_of LUMORA_PRODUCT_B1)")"; do
  v=${pair%:*} p=${pair#*:}
  expected+="hid:b0003g*v0000${v}p0000${p}"$'\n'"usb:v${v}p${p}d*"$'\n'
done
expected=$(sort -u <<<"$expected" | sed '/^$/d')
listed=$(sed -n 's:.*<modalias>\(.*\)</modalias>.*:\1:p' "$metainfo" | sort)
[ "$listed" = "$expected" ] || fail "the metadata lists $(echo $listed), expected $(echo $expected)"
echo "install tree under $prefix: program, rule, entry, metadata ($(wc -l <<<"$listed") modaliases), icons; no demo"
