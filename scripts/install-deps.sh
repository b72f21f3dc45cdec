#!/usr/bin/env bash
# Installs everything Lumora needs to build, run and test on Debian 12
# (bookworm) and Debian 13 (trixie): every tool that the build, the tests, the
# package checks and the headless start call is here (a bare root proves it in
# CI). No version is written by hand where the release decides: the fuzzer
# runtime is the one of the release's default clang (libclang-rt-dev).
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
  clang libclang-rt-dev                 # libFuzzer targets (tests/fuzz): the default clang's runtime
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
  sway waybar                           # a Wayland desktop with a StatusNotifier tray (tests/desktop)
  dpkg-dev fakeroot file                # the Debian package (cpack -G DEB, dpkg-shlibdeps)
  lintian desktop-file-utils appstream  # checks of the package, desktop entry and metainfo
  udev                                  # udevadm: the rule's syntax and its match
  at-spi2-core python3-pyatspi          # the screen-reader test: accessibility bus, pyatspi
  libglib2.0-bin dbus-bin dbus-daemon   # the scripting tests: gdbus, dbus-monitor, dbus-run-session
  qemu-system-x86 busybox-static cpio xz-utils zstd  # kernel tests: Debian's kernel in a VM (tests/kernel)
  python3-dbusmock                      # the lock-screen and sleep test: logind and screen-saver mocks
  nodejs                                # the OpenRGB test's SDK client (npm ci from its package-lock.json; npm below)
  iproute2                              # ip: the loopback of a test's private network namespace
)
# Packages that one release has and the other has not; each is installed
# where the archive knows it:
#   systemd-dev  udev.pc, which tells the build where udev's rules go (Debian
#                13 moved it out of the udev package; Debian 12 has none)
OPTIONAL=(systemd-dev)
case "${1:-}" in
  ""|run) ;;
  ci) PKGS+=(mmdebstrap ccache) ;;    # the bare root of scripts/fresh-root-test.sh; CI's compiler cache
  *) echo "usage: $0 [run|ci]" >&2; exit 2 ;;
esac
# (grep reads all it is given in these checks: with -q it could end first,
# and pipefail would then take the writer's broken pipe for a failure.)
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }
# An optional package counts as present once apt has been asked about it (a
# marker per release), so that a release without it does not update apt's
# lists at every run.
marker=/var/lib/lumora-install-deps.$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-unknown}")
missing=()
for p in "${PKGS[@]}"; do
  installed "$p" || missing+=("$p")
done
# npm is a package of its own in Debian; a nodejs built elsewhere that brings
# its own npm conflicts with that package, and its npm command is enough.
if ! installed npm && ! command -v npm >/dev/null; then missing+=(npm); fi
optional_missing=()
for p in "${OPTIONAL[@]}"; do
  installed "$p" || optional_missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ] && { [ ${#optional_missing[@]} -eq 0 ] || [ -e "$marker" ]; }; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# A download that fails is tried again (three times) before apt gives up.
retries=(-o Acquire::Retries=3)
$SUDO apt-get "${retries[@]}" update -qq
for p in "${optional_missing[@]}"; do
  # A package the archive has shows a candidate version; one it has not, none.
  if apt-cache policy "$p" 2>/dev/null | grep '^  Candidate: [^(]' >/dev/null; then missing+=("$p"); fi
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get "${retries[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
$SUDO touch "$marker" 2>/dev/null || true
