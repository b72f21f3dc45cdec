#!/usr/bin/env bash
# Installs everything Lumora needs to build, run and test on Debian 12: every
# tool that the build, the tests, the package checks and the headless start
# call is here (a bare Debian 12 root proves it in CI).
# Run as root (or with sudo available). Skips apt when all is present.
#   install-deps.sh        build, test, package checks, headless start
#   install-deps.sh run    the same (kept for the start script)
#   install-deps.sh ci     also what CI itself uses around the tests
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
  imagemagick                           # import, convert, compare: the window's pixels on a real display
  xdotool trayer                        # tests on a real X server: clicks, keys, a tray host
  clang-format                          # the house style (scripts/format.sh --check)
  openbox x11-apps x11-utils            # the same with a small window manager; xwd, xprop
  fonts-dejavu-core                     # the faces the skin and dialogs use
  fonts-wqy-microhei                    # a CJK face: the title strip menu's Chinese text
  weston qt6-wayland                    # a headless Wayland compositor, Qt's Wayland platform
  dpkg-dev fakeroot file                # the Debian package (cpack -G DEB, dpkg-shlibdeps)
  lintian desktop-file-utils appstream  # checks of the package, desktop entry and metainfo
  udev                                  # udevadm: the rule's syntax and its match
  at-spi2-core python3-pyatspi          # the screen-reader test: accessibility bus, pyatspi
  libglib2.0-bin dbus-bin dbus-daemon   # the scripting tests: gdbus, dbus-monitor, dbus-run-session
  qemu-system-x86 busybox-static cpio xz-utils  # kernel tests: Debian's kernel in a VM (tests/kernel)
  python3-dbusmock                      # the lock-screen and sleep test: logind and screen-saver mocks
)
case "${1:-}" in
  ""|run) ;;
  ci) PKGS+=(mmdebstrap) ;;           # the bare Debian 12 root of scripts/fresh-root-test.sh
  *) echo "usage: $0 [run|ci]" >&2; exit 2 ;;
esac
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
