#!/usr/bin/env bash
# Runs the README's commands as a new user would: on a bare Debian root
# (mmdebstrap --variant=apt: apt, git and the certificates, nothing else) of
# the release named, with the committed tree cloned into it. First the test
# command (`bash scripts/test.sh`), then the start command (`bash
# scripts/start.sh --demo`) until it has saved its screenshot, which is
# copied out; then that release's Debian package is built, checked (lintian),
# installed and its installed program started headless
# (`bash scripts/package-test.sh`).
# Everything the commands need must be installed by the project's own
# scripts: nothing of this machine's packages reaches the root. The test
# command runs as CI runs it (CI=true): a skipped test fails it.
#
# Run as root (CI does). The root and its mounts live in a private mount
# namespace and a temporary folder, both gone when the script ends.
#   scripts/fresh-root-test.sh [RELEASE [OUT]]
#     RELEASE: trixie (Debian 13, the default) or bookworm (Debian 12)
#     OUT: folder for the logs, the screenshots and the package
#          (default build/fresh-root-RELEASE)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
release=${1:-trixie}
case "$release" in
  bookworm) version=12 ;;
  trixie) version=13 ;;
  *) echo "usage: $0 [bookworm|trixie [OUT]]" >&2; exit 2 ;;
esac
out=$(realpath -m "${2:-build/fresh-root-$release}")
started=$SECONDS
step() { echo "== fresh root: $* ($((SECONDS - started)) s)"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root: the bare root is made with chroot and mounts"
. scripts/require.sh
require_tools mmdebstrap:mmdebstrap unshare:util-linux chroot:coreutils git:git

mkdir -p "$out"
rm -f "$out"/*.log "$out"/*.png "$out"/*.deb
root=$(mktemp -d /var/tmp/lumora-fresh-root-XXXXXX)
cleanup() { rm -rf --one-file-system "$root"; }
trap cleanup EXIT

step "making a bare Debian $version ($release) root in $root"
# The same archive a machine of that release uses, with its updates and
# security suites; nothing of this machine's package lists or caches is copied.
mmdebstrap --quiet --variant=apt --include=ca-certificates,git "$release" "$root" \
  "deb http://deb.debian.org/debian $release main" \
  "deb http://deb.debian.org/debian $release-updates main" \
  "deb http://deb.debian.org/debian-security $release-security main" \
  >"$out/mmdebstrap.log" 2>&1 || { tail -n 30 "$out/mmdebstrap.log" >&2; fail "mmdebstrap"; }
cp /etc/resolv.conf "$root/etc/resolv.conf"
# This machine's own certificate authorities (a network whose TLS goes
# through its own authority: the npm registry is reached over https), as
# its name server above: the network's settings, no package of this machine.
extra_ca=""
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  chroot "$root" update-ca-certificates >/dev/null
  # Node's own list of authorities does not read the system's; this adds it.
  extra_ca=/etc/ssl/certs/ca-certificates.crt
fi

step "cloning the committed tree"
git clone --quiet --no-hardlinks "$repo" "$root/root/lumora"

# Inside: the README's test command, then its start command (with no
# display it runs the demo on a virtual display of its own and saves a
# screenshot; it is stopped once the picture is there).
cat >"$root/root/run.sh" <<'EOF'
set -euo pipefail
cd /root/lumora
echo "== test command: bash scripts/test.sh"
bash scripts/test.sh >/root/test.log 2>&1 || { echo "the test command failed"; exit 1; }
echo "== start command: bash scripts/start.sh --demo"
LUMORA_SCREENSHOT=/root/screenshot.png setsid bash scripts/start.sh --demo >/root/start.log 2>&1 &
start=$!
for _ in $(seq 600); do
  grep -q '^Press Ctrl+C to stop' /root/start.log 2>/dev/null && break
  kill -0 "$start" 2>/dev/null || break
  sleep 1
done
kill -INT -- "-$start" 2>/dev/null || true
wait "$start" 2>/dev/null || true
[ -s /root/screenshot.png ] || { echo "the start command saved no screenshot"; exit 1; }
echo "== the release's package: bash scripts/package-test.sh"
bash scripts/package-test.sh >/root/package.log 2>&1 || { echo "the package test failed"; exit 1; }
cp build/package/lumora_*.deb build/package/lumora-installed.png /root/
EOF

step "running the README's commands inside it"
status=0
# A private mount namespace: /proc, /sys, /dev and a private /tmp for the
# root, all undone when the namespace ends, whatever happens.
unshare --mount --propagation private -- bash -c '
  set -e
  root=$1
  # The root is a mount point of its own, as the root of a machine is: the
  # tests make mount namespaces inside it, which needs a root that is one.
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --bind /dev "$root/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 CI=true LUMORA_WERROR="${LUMORA_WERROR:-OFF}" \
    TSAN_OPTIONS="${TSAN_OPTIONS:-}" ${2:+NODE_EXTRA_CA_CERTS=$2} bash /root/run.sh
' bash "$root" "$extra_ca" || status=$?

for f in "$root"/root/{test.log,start.log,package.log,screenshot.png,lumora-installed.png} "$root"/root/lumora_*.deb; do
  [ -e "$f" ] && cp "$f" "$out/"
done
if [ "$status" -ne 0 ]; then
  for f in test start package; do
    [ -s "$out/$f.log" ] && { echo "--- last lines of the $f command's log ($out/$f.log):" >&2; tail -n 80 "$out/$f.log" >&2; }
  done
  fail "the README's commands failed on a bare Debian $version ($release) root ($((SECONDS - started)) s)"
fi
grep -E '^(100% tests passed|[0-9]+% tests passed)|tests failed out of' "$out/test.log" | tail -n 1 || true
grep -E '^== ' "$out/package.log" | tail -n 1 || true
step "passed on Debian $version: the test command is green, the start command saved $out/screenshot.png, the package $(cd "$out" && ls lumora_*.deb) installed and ran"
