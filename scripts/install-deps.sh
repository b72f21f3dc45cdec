#!/usr/bin/env bash
# Installs everything Lumora needs to build, run and test on Debian 12.
# Run as root (or with sudo available). Skips apt when all is present.
# `install-deps.sh run` adds what the headless start needs (screenshots).
set -euo pipefail
PKGS=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-qpa-plugins          # Qt 6 Widgets/Test + offscreen platform
  libgtest-dev libgmock-dev googletest  # unit tests
  libbenchmark-dev                      # benchmarks
  clang libclang-rt-14-dev              # libFuzzer targets (tests/fuzz)
  libpulse-dev                          # peak meter (libpulse, also served by PipeWire)
  pulseaudio pulseaudio-utils           # the sound-server tests (server, pactl)
  pipewire pipewire-pulse wireplumber dbus  # the same test against PipeWire (private session bus)
  xvfb xauth                            # virtual display for headless start and screenshots
  xdotool trayer                        # tests on a real X server: clicks, keys, a tray host
  clang libclang-rt-14-dev              # fuzz targets (libFuzzer with ASan and UBSan)
  fonts-dejavu-core                     # the faces the skin and dialogs use
  fonts-wqy-microhei                    # a CJK face: the title strip menu's Chinese text
  weston qt6-wayland                    # a headless Wayland compositor, Qt's Wayland platform
  dpkg-dev fakeroot file                # the Debian package (cpack -G DEB, dpkg-shlibdeps)
  lintian desktop-file-utils appstream  # checks of the package, desktop entry and metainfo
  udev                                  # udevadm: the rule's syntax and its match
  qemu-system-x86 busybox-static cpio xz-utils  # kernel tests: Debian's kernel in a VM (tests/kernel)
)
if [ "${1:-}" = "run" ]; then
  PKGS+=(imagemagick)                 # `import`: screenshot of the window on a virtual display
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
