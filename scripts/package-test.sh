#!/usr/bin/env bash
# Builds the Debian package and checks it as a user gets it: lintian, the
# desktop entry and AppStream metadata, the udev rule (it matches the accepted
# ids and nothing else), then installs it on this machine with apt, runs the
# INSTALLED program (--version, a wrong option, the window on a private
# virtual display with a screenshot) and removes it again.
# Run as root on Debian 12 or 13 (CI does, on both): it installs and
# removes the package `lumora` system-wide.
#   scripts/package-test.sh [build dir, default build/package: a folder of its
#   own, since a package is configured for /usr]
# An existing build (build/release after the test command) may be named: it
# is configured for /usr and its objects are reused, since the install
# prefix changes no compiled file, only the package's paths.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
dir="${1:-build/package}"
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $* ($((SECONDS - started)) s)"; }
# With LUMORA_TIMES naming a file, the seconds of the build and of the
# checks are added to it ("name<TAB>seconds" a line), for CI's stage table.
at=$SECONDS
took() {
  if [ -n "${LUMORA_TIMES:-}" ]; then printf '%s\t%d\n' "$1" $((SECONDS - at)) >>"$LUMORA_TIMES"; fi
  at=$SECONDS
}
[ "$(id -u)" -eq 0 ] || fail "run as root: the test installs the package"

bash scripts/install-deps.sh run

step "package"
# A package installs into /usr: the prefix decides the udev rules folder.
# cpack installs what the targets below build; without
# CMAKE_SKIP_INSTALL_ALL_DEPENDENCY it would first build every target of
# the tree (the tests and benchmarks too), which is minutes of CI for nothing.
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DLUMORA_WERROR="${LUMORA_WERROR:-OFF}" >/dev/null
cmake --build "$dir" -j"$(nproc)" --target lumora lumora_packaging_files lumora_docs
rm -f "$dir"/lumora_*.deb
(cd "$dir" && cpack -G DEB >cpack.log 2>&1) || { cat "$dir/cpack.log"; fail "cpack"; }
took "package: build and cpack"
deb=$(ls "$dir"/lumora_*.deb)
echo "$deb: $(du -k "$deb" | cut -f1) KiB"
dpkg-deb --field "$deb"

step "contents"
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
# The rule lies where the release's udev reads rules: /lib/udev/rules.d on
# Debian 12, /usr/lib/udev/rules.d on Debian 13 (merged /usr).
rule=$(grep -x '\./\(usr/\)\?lib/udev/rules\.d/70-lumora\.rules' <<<"$contents" || true)
[ -n "$rule" ] || fail "the package lacks the udev rule (70-lumora.rules in a udev rules folder)"
rule=${rule#.}
for f in ./usr/bin/lumora \
         ./usr/share/applications/org.lumora.Lumora.desktop \
         ./usr/share/metainfo/org.lumora.Lumora.metainfo.xml \
         ./usr/share/icons/hicolor/48x48/apps/lumora.png ./usr/share/icons/hicolor/256x256/apps/lumora.png \
         ./usr/share/man/man1/lumora.1.gz ./usr/share/doc/lumora/copyright \
         ./usr/share/doc/lumora/changelog.Debian.gz; do
  grep -qx "$f" <<<"$contents" || fail "the package lacks $f"
done
! grep -q 'lumora-demo' <<<"$contents" || fail "the demo program is in the package"
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || fail "no Qt library among the dependencies"

step "lintian"
# Accepted warnings (see the closing note of the packaging work): none of
# them is about the package's working; errors fail the build.
lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$dir/lintian.log"

step "desktop entry and metadata"
desktop-file-validate packaging/org.lumora.Lumora.desktop
appstreamcli validate --no-net --explain "$dir/packaging/org.lumora.Lumora.metainfo.xml"

step "udev rule"
bash tests/packaging/udev_rule_check.sh "$dir/packaging/70-lumora.rules" "$dir/CMakeCache.txt"

step "install"
# Remove what an earlier run may have left, then install like a user does.
dpkg --purge lumora >/dev/null 2>&1 || true
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends "./$deb" >/dev/null
dpkg -s lumora | grep -q '^Status: install ok installed' || fail "the package did not install"
[ -f "$rule" ] || fail "the installed rule $rule is missing"
bash tests/packaging/udev_rule_check.sh "$rule" "$dir/CMakeCache.txt"
# udev reads it without complaint (any device will do: the rules load first).
if out=$(udevadm test --action=add /sys/class/mem/null 2>&1); then
  ! grep -i '70-lumora.rules.*\(invalid\|error\|unknown\)' <<<"$out" || fail "udev rejects the rule"
  grep -q '70-lumora.rules' <<<"$out" || echo "(udevadm test did not list the rule files)"
else
  echo "(udevadm test cannot run here; the rule's text was checked above)"
fi

step "the installed program"
bash tests/packaging/installed_program_test.sh /usr/bin/lumora "$dir/lumora-installed.png"

step "remove (purge)"
apt-get purge -y -qq lumora >/dev/null
[ ! -e "$rule" ] || fail "the rule stayed after removal"
[ ! -e /usr/bin/lumora ] || fail "the program stayed after removal"
! dpkg -s lumora >/dev/null 2>&1 || fail "dpkg still knows the package after the purge"
took "package: checks, install, run, remove"
step "package checks passed"
