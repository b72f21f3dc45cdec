#!/usr/bin/env bash
# Runs the link's kernel tests: boots Debian's current kernel (the image that
# linux-image-amd64 depends on today, fetched with apt-get download, never
# installed) under QEMU's software emulation with a small initramfs, shares
# this machine's root read-only over 9p (with a tmpfs overlay on top, so the
# build tree's own test programs run unchanged in the guest), and runs
# tests/kernel/guest.sh there: virtual pads on the kernel's USB gadget stack
# (dummy_hcd + the configfs HID function) driven through the real hidraw
# backend, the link's threads and the program itself.
#
#   run.sh BUILD_DIR [GUEST_SECONDS [PROGRAMS]]
#
# GUEST_SECONDS bounds the virtual machine's whole run (default 300; the
# sanitizer builds, several times slower under emulation, pass more).
# PROGRAMS: which test programs of BUILD_DIR/tests/kernel run, separated by
# spaces (default both: kernel_link_test kernel_program_test).
#
# The unpacked kernel and its modules are kept in BUILD_DIR/kernel-cache,
# and so is the package, or in LUMORA_DOWNLOAD_CACHE/kernel when that names
# a folder (shared by every build tree), so repeated runs download nothing. Needs root (for
# apt-get download into the cache and for nothing else on the host);
# without root it exits 77, which ctest shows as skipped. Needs
# qemu-system-x86, busybox-static, cpio, xz-utils, zstd (scripts/install-deps.sh).
# Ends with one line: "kernel tests: P passed, F failed, S skipped".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR [GUEST_SECONDS]}" && pwd)
guest_seconds=${2:-300}
programs=${3:-kernel_link_test kernel_program_test}
if [ "$(id -u)" -ne 0 ]; then
  echo "kernel tests: skipped, they need root (apt-get download of the kernel, a VM with the test programs as root)"
  exit 77
fi
for tool in qemu-system-x86_64 busybox cpio xz zstd apt-get dpkg-deb timeout; do
  command -v "$tool" >/dev/null || { echo "kernel tests: $tool is missing (bash scripts/install-deps.sh)" >&2; exit 1; }
done
busybox=$(command -v busybox)
. "$here/../../scripts/retry.sh"
# The initramfs has no libraries: only the static build will do.
[ "$(dpkg-query -W -f='${Status}' busybox-static 2>/dev/null)" = "install ok installed" ] ||
  { echo "kernel tests: busybox-static is missing (bash scripts/install-deps.sh)" >&2; exit 1; }

cache=$build/kernel-cache
mkdir -p "$cache"
# The kernel of today's linux-image-amd64 (its one "Depends:"), by name only.
pkg=$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\)$/\1/p' | head -1)
if [ -z "$pkg" ]; then
  # No package lists yet (a fresh chroot): fetch them once.
  retry 3 "apt-get update" apt-get update -qq >/dev/null || exit 1
  pkg=$(apt-cache depends linux-image-amd64 | sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\)$/\1/p' | head -1)
fi
[ -n "$pkg" ] || { echo "kernel tests: linux-image-amd64 names no kernel package" >&2; exit 1; }
kdir=$cache/$pkg
# The package, from LUMORA_DOWNLOAD_CACHE/kernel/<this release> when that
# names a folder (CI's cache, shared by every build and the bare root) and
# the file there has the archive's checksum; else downloaded (tried up to
# three times) into that folder, or into the build's cache without one.
# Prints the package's path.
fetch_kernel_package() {
  local want store f tmp
  want=$(apt-cache show --no-all-versions "$pkg" 2>/dev/null | sed -n 's/^SHA256: //p' | head -n 1)
  [ -n "$want" ] || { echo "kernel tests: the archive gives no checksum for $pkg" >&2; return 1; }
  if [ -n "${LUMORA_DOWNLOAD_CACHE:-}" ]; then
    store=$LUMORA_DOWNLOAD_CACHE/kernel/$(. /etc/os-release && echo "${VERSION_CODENAME:-unknown}")
  else
    store=$cache
  fi
  mkdir -p "$store"
  for f in "$store/$pkg"_*.deb; do
    if [ -f "$f" ] && [ "$(sha256sum <"$f" | cut -d' ' -f1)" = "$want" ]; then
      echo "kernel tests: $(basename "$f") from the download cache" >&2
      echo "$f"
      return 0
    fi
  done
  # Into a folder of its own first: a download cut short never looks whole.
  tmp=$(mktemp -d "$store/download.XXXXXX")
  if ! retry 3 "apt-get download $pkg" bash -c 'cd "$1" && timeout 300 apt-get download -q "$2" >/dev/null 2>&1' \
      _ "$tmp" "$pkg" >&2; then
    rm -rf "$tmp"
    echo "kernel tests: apt-get download $pkg failed" >&2
    return 1
  fi
  f=$(ls "$tmp/$pkg"_*.deb)
  if [ "$(sha256sum <"$f" | cut -d' ' -f1)" != "$want" ]; then
    rm -rf "$tmp"
    echo "kernel tests: $pkg as downloaded does not have the archive's checksum" >&2
    return 1
  fi
  # Superseded kernels leave the store; the new one takes their place.
  rm -f "$store"/linux-image-*.deb
  mv "$f" "$store/"
  rm -rf "$tmp"
  echo "$store/$(basename "$f")"
}
# (The marker names what a cache holds: one from before the module lists
# were unpacked too is unpacked again.)
if [ ! -f "$kdir/ready-with-module-lists" ]; then
  rm -rf "$kdir" "$cache"/linux-image-*.deb
  mkdir -p "$kdir"
  deb=$(fetch_kernel_package) || exit 1
  # Only the kernel image and the modules the guest loads. Debian 12's
  # package keeps the modules under ./lib/modules, Debian 13's (merged /usr)
  # under ./usr/lib/modules: the package's own listing says which.
  mods=./lib/modules
  # (grep reads the whole listing: an early exit would break tar's pipe.)
  if dpkg-deb --fsys-tarfile "$deb" | tar -t | grep '^\./usr/lib/modules/' >/dev/null; then
    mods=./usr/lib/modules
  fi
  dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$kdir" --wildcards './boot/vmlinuz-*' \
    "$mods/*/kernel/drivers/hid/*" "$mods/*/kernel/drivers/usb/*" \
    "$mods/*/kernel/drivers/virtio/*" "$mods/*/kernel/fs/*" \
    "$mods/*/kernel/net/9p/*" "$mods/*/modules.builtin"
  # The bzImage's compressed payload as a plain vmlinux: QEMU boots it
  # directly and the guest skips the slow decompression under emulation.
  # Debian 12's kernel packs it with XZ, Debian 13's with Zstandard: the
  # first frame of either kind that unpacks to an ELF file is the kernel
  # (the decompressor stops with an error at the data that follows it).
  vmlinuz=$(ls "$kdir"/boot/vmlinuz-*)
  unpacked=""
  for kind in 'xz:\xFD7zXZ\x00' 'zstd:\x28\xB5\x2F\xFD'; do
    tool=${kind%%:*} magic=${kind#*:}
    for offset in $(LC_ALL=C grep -obUaP "$magic" "$vmlinuz" | head -3 | cut -d: -f1); do
      tail -c +$((offset + 1)) "$vmlinuz" | "$tool" -dc >"$kdir/vmlinux" 2>/dev/null || true
      if head -c 4 "$kdir/vmlinux" | grep -q 'ELF'; then unpacked="$tool at byte $offset" && break 2; fi
    done
  done
  [ -n "$unpacked" ] || { echo "kernel tests: found no XZ or Zstandard kernel in $vmlinuz" >&2; exit 1; }
  echo "kernel tests: unpacked $(basename "$vmlinuz") ($unpacked)"
  [ -n "${LUMORA_DOWNLOAD_CACHE:-}" ] || rm -f "$deb"
  touch "$kdir/ready-with-module-lists"
fi
moddir=""
for d in "$kdir"/lib/modules/* "$kdir"/usr/lib/modules/*; do
  [ -d "$d" ] && moddir=$d && break
done
[ -n "$moddir" ] || { echo "kernel tests: no modules unpacked from $pkg" >&2; exit 1; }

# The initramfs: busybox, the modules in the order they depend on each other
# (there is no udev or modprobe in it), and the init script.
work=$(mktemp -d)
qemu_pid=""
cleanup() { [ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work"/root/{bin,modules,lower,upper,newroot} "$work/mods"
cp "$busybox" "$work/root/bin/busybox"
ln -s busybox "$work/root/bin/sh"
# What the guest needs: HID with uhid and hidraw, the USB gadget stack with
# the dummy controller and the HID function, usbhid on the host side, and 9p
# over virtio with overlayfs to share this machine's root. Each comes after
# what it depends on (the "depends=" of the module's own .modinfo; the
# package has no modules.dep, depmod makes it at installation); one built
# into the kernel (virtio in Debian 13's) is there already. Modules packed
# with XZ or Zstandard (Debian 13) are unpacked: busybox's insmod takes plain
# ones. Module names treat "-" and "_" alike, as the kernel does.
declare -A path_of=() visited=()
while IFS= read -r path; do
  name=$(basename "$path"); name=${name%%.ko*}
  path_of[${name//-/_}]=$path
done < <(find "$moddir/kernel" -name '*.ko' -o -name '*.ko.xz' -o -name '*.ko.zst')
order=()
add_module() {
  local name=${1//-/_} path plain deps dep
  [ -z "${visited[$name]:-}" ] || return 0
  visited[$name]=1
  path=${path_of[$name]:-}
  if [ -z "$path" ]; then
    grep -Eq "/${name//_/[-_]}\.ko\$" "$moddir/modules.builtin" && return 0
    echo "kernel tests: module $name is neither in $pkg nor built into it" >&2
    exit 1
  fi
  plain=$work/mods/$name.ko
  case "$path" in
    *.ko.xz) xz -dc "$path" >"$plain" ;;
    *.ko.zst) zstd -qdc "$path" >"$plain" ;;
    *) cp "$path" "$plain" ;;
  esac
  deps=$(tr '\0' '\n' <"$plain" | sed -n 's/^depends=//p' | head -n 1)
  for dep in ${deps//,/ }; do add_module "$dep"; done
  order+=("$name")
}
for m in hid uhid hid-generic configfs libcomposite usb_f_hid dummy_hcd usbhid \
         virtio_pci 9pnet_virtio 9p overlay; do
  add_module "$m"
done
i=0
for name in "${order[@]}"; do
  i=$((i + 1))
  mv "$work/mods/$name.ko" "$work/root/modules/$(printf '%02d' $i)-$name.ko"
done
echo "kernel tests: ${#order[@]} modules for the guest: ${order[*]}"
# The accelerator probe's whole init: say so and power off at once.
printf '#!/bin/sh\n/bin/busybox echo KVM-PROBE-OK\n/bin/busybox poweroff -f\n' >"$work/root/probe"
chmod +x "$work/root/probe"
sed -e "s|@GUEST@|$here/guest.sh|" -e "s|@BUILD@|$build|" -e "s|@SOURCE@|$(cd "$here/../.." && pwd)|" "$here/init" >"$work/root/init"
chmod +x "$work/root/init"
# What the guest's tests take from this environment: a gtest filter
# (LUMORA_KERNEL_FILTER) and the sanitizers' options of a sanitizer build.
{
  for name in LUMORA_KERNEL_FILTER ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    if [ -n "${!name:-}" ]; then printf 'export %s=%q\n' "$name" "${!name}"; fi
  done
  printf 'export LUMORA_KERNEL_PROGRAMS=%q\n' "$programs"
} >"$work/root/env"
(cd "$work/root" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.gz"

# TCG always works (no /dev/kvm needed). KVM only speeds it up, and only
# where it really runs a guest: under nested virtualisation a /dev/kvm can
# start QEMU and then stop the guest at its first instructions ("KVM internal
# error ... emulation failure") and hang there. So the same kernel boots once
# under KVM to a one-line init (about 1 s where KVM works); only a guest that
# said its line within the bound earns KVM for the tests.
accel=(-accel tcg) accel_name="tcg (software emulation)"
if [ -w /dev/kvm ]; then
  probe_log=$work/kvm-probe.log
  probe_start=$(date +%s)
  timeout -k 2 20 qemu-system-x86_64 -accel kvm -M q35 -cpu max -smp 1 -m 256 -nodefaults \
    -nographic -serial stdio -no-reboot -monitor none \
    -kernel "$kdir/vmlinux" -initrd "$work/initramfs.gz" \
    -append "console=ttyS0 rdinit=/probe panic=-1 quiet loglevel=3 mitigations=off" \
    </dev/null >"$probe_log" 2>&1 || true
  if tr -d '\r' <"$probe_log" | grep -x 'KVM-PROBE-OK' >/dev/null; then
    accel=(-accel kvm) accel_name="kvm (a probe boot took $(( $(date +%s) - probe_start )) s)"
  else
    why=$(grep -m1 -i 'kvm\|error' "$probe_log" | tr -d '\r' || true)
    accel_name="tcg (software emulation): /dev/kvm is there, but a probe boot under it did not finish within 20 s${why:+ ($why)}"
  fi
else
  accel_name="tcg (software emulation): no usable /dev/kvm"
fi
echo "kernel tests: accelerator $accel_name"
# No AVX: QEMU 7.2's emulation of AVX2 (new in that release) faults on a
# VPMASKMOVD whose masked-off lanes lie in an unmapped page, which hardware
# never does; Qt's AVX2 blending reads so before a line's start, and under
# ThreadSanitizer's heap layout that killed the window's first paint.
# (avx2=off alone made the test program die at Qt's start.) The bare
# vmlinux boot never turns on 5-level paging, whatever the CPU model.
start=$(date +%s)
set +e
timeout -k 5 "$guest_seconds" qemu-system-x86_64 "${accel[@]}" -M q35 -cpu max,avx=off,avx2=off -smp 1 -m 768 -nodefaults \
  -nographic -serial stdio -no-reboot -monitor none \
  -kernel "$kdir/vmlinux" -initrd "$work/initramfs.gz" \
  -append "console=ttyS0 rdinit=/init panic=-1 quiet loglevel=3 mitigations=off cryptomgr.notests" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  </dev/null | tee "$work/console.log"
qemu_rc=${PIPESTATUS[0]}
set -e
echo "kernel tests: guest ran $(( $(date +%s) - start )) s ($pkg, qemu exit $qemu_rc)"
# QEMU exits 0 after a power-off and after a panic alike: the guest's own
# closing line decides.
result=$(tr -d '\r' <"$work/console.log" | sed -n 's/^KERNEL-TESTS-RESULT //p' | tail -1)
if [ -z "$result" ]; then
  [ "$qemu_rc" = 124 ] && echo "kernel tests: the guest did not finish within its time" >&2
  echo "kernel tests: 0 passed, 1 failed, 0 skipped (no result line from the guest)"
  exit 1
fi
read -r passed failed skipped <<<"$result"
echo "kernel tests: $passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ] && [ "$skipped" = 0 ] && [ "$passed" -gt 0 ]
