#!/usr/bin/env bash
# Runs the README's commands as a new user would: on a bare Debian root
# (mmdebstrap --variant=apt: apt, git and the certificates, nothing else) of
# the release named, with the committed tree cloned into it. First the test
# command (`bash scripts/test.sh`), then the start command (`bash
# scripts/start.sh --demo`) until it has saved its screenshot, which is
# copied out; then that release's Debian package is built from the test
# command's own build (no second build of the tree), checked (lintian),
# installed and its installed program started headless
# (`bash scripts/package-test.sh build/release`).
# Everything the commands need must be installed by the project's own
# scripts: nothing of this machine's packages reaches the root. The test
# command runs as CI runs it (CI=true): a skipped test fails it.
#
# The archive is the one this machine's own apt sources name (its Debian
# suites, taken to the release asked for), through this machine's apt proxy
# if it has one. Downloads are kept between runs when LUMORA_DOWNLOAD_CACHE
# names a folder (CI's does): the root's packages and package lists, the
# kernel package of the kernel test and npm's cache; the root still installs
# every package itself, only the downloaded files are reused.
#
# The root has a /dev of its own (device nodes made for it), never the
# host's: package scripts run inside it cannot change this machine's device
# nodes, and a check at the end compares them with how they were before.
#
# Run as root (CI does). The root (in memory) and its mounts live in a
# private mount namespace, gone when the script ends.
#   scripts/fresh-root-test.sh [RELEASE [OUT]]
#     RELEASE: trixie (Debian 13, the default) or bookworm (Debian 12)
#     OUT: folder for the logs, the screenshots and the package
#          (default build/fresh-root-RELEASE)
# With LUMORA_TIMES naming a file, the seconds of each step (and of the
# build and the suite inside the root) are added to it, one "name<TAB>s" a
# line, for CI's stage table.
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
step_name="" step_at=$SECONDS
# step LABEL MESSAGE: ends the step before (its seconds to LUMORA_TIMES) and
# starts the next.
step() {
  if [ -n "$step_name" ] && [ -n "${LUMORA_TIMES:-}" ]; then
    printf '%s\t%d\n' "$step_name" $((SECONDS - step_at)) >>"$LUMORA_TIMES"
  fi
  step_name=$1 step_at=$SECONDS
  [ -z "$1" ] || echo "== fresh root: $2 ($((SECONDS - started)) s)"
}
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root: the bare root is made with chroot and mounts"
. scripts/require.sh
. scripts/retry.sh
require_tools mmdebstrap:mmdebstrap unshare:util-linux chroot:coreutils git:git apt-get:apt

# The whole run in a mount namespace of its own: every mount below (the
# root's memory-backed file system, the download cache's binds) ends with it.
if [ "${LUMORA_FRESH_ROOT_PRIVATE:-}" != 1 ]; then
  exec unshare --mount --propagation private -- env LUMORA_FRESH_ROOT_PRIVATE=1 bash "$repo/scripts/fresh-root-test.sh" "$@"
fi

mkdir -p "$out"
rm -f "$out"/*.log "$out"/*.png "$out"/*.deb "$out"/times
root=$(mktemp -d /var/tmp/lumora-fresh-root-XXXXXX)
# The root lives in memory (tmpfs): the package manager's thousands of
# fsyncs and the build's writes cost no disk time, and the root is gone at
# once at the end. It needs a few GiB at its largest (the packages and the
# build with its debug information); the bound is 60 % of the memory.
new_root_fs() {
  umount "$root" 2>/dev/null || true
  mount -t tmpfs -o size=60%,mode=755 tmpfs "$root"
}
cleanup() { umount -l "$root" 2>/dev/null || true; rmdir "$root" 2>/dev/null || true; }
trap cleanup EXIT

# This machine's device nodes (their owners and modes), to compare at the end.
dev_nodes() { find /dev -xdev \( -type c -o -type b \) -printf '%p %U:%G %#m\n' 2>/dev/null | LC_ALL=C sort; }
dev_nodes >"$out/host-dev-before"

# The archive: each Debian suite of this machine's release in its own apt
# sources, at the same address, for the release asked for.
host_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
mirrors=()
while read -r uri suite component; do
  case "$suite" in
    "$host_release") mirrors+=("deb $uri $release $component") ;;
    "$host_release"-updates) mirrors+=("deb $uri $release-updates $component") ;;
    "$host_release"-security) mirrors+=("deb $uri $release-security $component") ;;
  esac
done < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' 2>/dev/null |
         LC_ALL=C sort -u)
[ ${#mirrors[@]} -gt 0 ] ||
  fail "this machine's apt sources name no Debian suite of its own release (${host_release:-unknown}): no archive to take $release from"
# This machine's apt proxy, if any, for mmdebstrap and the root's own apt;
# and every download tried again before it fails.
aptopts=(--aptopt='Acquire::Retries "3"')
while IFS= read -r line; do
  aptopts+=(--aptopt="$line")
done < <(apt-config dump | grep -E '^Acquire::(http|https|ftp)::Proxy' || true)

# The download cache: the root's packages and package lists (per release),
# the kernel package and npm's cache, bound into the root while it runs.
cache=""
if [ -n "${LUMORA_DOWNLOAD_CACHE:-}" ]; then
  cache=$(realpath -m "$LUMORA_DOWNLOAD_CACHE")
  mkdir -p "$cache/apt/$release/archives/partial" "$cache/apt/$release/lists/partial" "$cache/kernel" "$cache/npm"
  echo "download cache: $cache ($(du -sh "$cache" 2>/dev/null | cut -f1))"
fi

step mmdebstrap "making a bare Debian $version ($release) root in $root"
# (In a mount namespace of its own: the cache's bind mounts end with it.)
hooks=()
if [ -n "$cache" ]; then
  hooks=(--skip=essential/unlink
         --setup-hook="mkdir -p \"\$1/var/cache/apt/archives\" \"\$1/var/lib/apt/lists\" &&
                       mount --bind '$cache/apt/$release/archives' \"\$1/var/cache/apt/archives\" &&
                       mount --bind '$cache/apt/$release/lists' \"\$1/var/lib/apt/lists\""
         --customize-hook="umount \"\$1/var/cache/apt/archives\" \"\$1/var/lib/apt/lists\"")
fi
make_root() {  # (an earlier try's remains go first: mmdebstrap wants an empty folder)
  new_root_fs &&
    unshare --mount --propagation private -- \
      mmdebstrap --quiet --variant=apt --include=ca-certificates,git "${aptopts[@]}" "${hooks[@]}" \
        "$release" "$root" "${mirrors[@]}" >>"$out/mmdebstrap.log" 2>&1
}
retry 3 "mmdebstrap $release (${mirrors[*]})" make_root ||
  { tail -n 30 "$out/mmdebstrap.log" >&2; fail "mmdebstrap"; }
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

step clone "cloning the committed tree"
git clone --quiet --no-hardlinks "$repo" "$root/root/lumora"

# Inside: the README's test command, then its start command (with no
# display it runs the demo on a virtual display of its own and saves a
# screenshot; it is stopped once the picture is there), then the package
# from the test command's build.
cat >"$root/root/run.sh" <<'EOF'
set -euo pipefail
cd /root/lumora
at=$SECONDS
took() { printf '%s\t%d\n' "$1" $((SECONDS - at)) >>/root/times; at=$SECONDS; }
echo "== test command: bash scripts/test.sh"
bash scripts/test.sh >/root/test.log 2>&1 || { echo "the test command failed"; exit 1; }
took "test command"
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
took "start command"
echo "== the release's package: bash scripts/package-test.sh build/release"
bash scripts/package-test.sh build/release >/root/package.log 2>&1 || { echo "the package test failed"; exit 1; }
cp build/release/lumora_*.deb build/release/lumora-installed.png /root/
took "package"
# Packages the archive no longer has leave the cache (it stays bounded).
apt-get autoclean -qq >/dev/null 2>&1 || true
EOF

step inside "running the README's commands inside it"
status=0
# A private mount namespace: /proc, /sys, a /dev of the root's own and a
# private /tmp, all undone when the namespace ends, whatever happens.
unshare --mount --propagation private -- bash -c '
  set -e
  root=$1 cache=$2
  # The root is a mount point of its own, as the root of a machine is: the
  # tests make mount namespaces inside it, which needs a root that is one.
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  # Device nodes of its own (new inodes): what the root does to them stays
  # there. The kernel test may use KVM where this machine has it.
  mount -t tmpfs -o mode=755,nosuid tmpfs "$root/dev"
  for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
    IFS=: read -r name major minor <<<"$node"
    mknod -m 666 "$root/dev/$name" c "$major" "$minor"
  done
  if [ -c /dev/kvm ]; then
    mknod -m "$(stat -c %a /dev/kvm)" "$root/dev/kvm" c 10 232
    chown "$(stat -c %u:%g /dev/kvm)" "$root/dev/kvm"
  fi
  ln -s /proc/self/fd "$root/dev/fd"
  ln -s /proc/self/fd/0 "$root/dev/stdin"
  ln -s /proc/self/fd/1 "$root/dev/stdout"
  ln -s /proc/self/fd/2 "$root/dev/stderr"
  mkdir "$root/dev/pts" "$root/dev/shm"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
  ln -s pts/ptmx "$root/dev/ptmx"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  if [ -n "$cache" ]; then
    mkdir -p "$root$cache"
    mount --bind "$cache" "$root$cache"
    mount --bind "$cache/apt/$3/archives" "$root/var/cache/apt/archives"
    mount --bind "$cache/apt/$3/lists" "$root/var/lib/apt/lists"
  fi
  exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 CI=true LUMORA_WERROR="${LUMORA_WERROR:-OFF}" LUMORA_TIMES=/root/times \
    ${cache:+LUMORA_DOWNLOAD_CACHE=$cache} \
    TSAN_OPTIONS="${TSAN_OPTIONS:-}" ${4:+NODE_EXTRA_CA_CERTS=$4} bash /root/run.sh
' bash "$root" "$cache" "$release" "$extra_ca" || status=$?

for f in "$root"/root/{test.log,start.log,package.log,screenshot.png,lumora-installed.png,times} "$root"/root/lumora_*.deb; do
  if [ -e "$f" ]; then cp "$f" "$out/"; fi
done
if [ -n "${LUMORA_TIMES:-}" ] && [ -f "$out/times" ]; then
  sed 's/^/  /' "$out/times" >>"$LUMORA_TIMES"
fi
step "" ""
# This machine's device nodes as they were: the root had its own.
dev_nodes >"$out/host-dev-after"
changed=$(LC_ALL=C join -j1 <(awk '{print $1, $2, $3}' "$out/host-dev-before") <(awk '{print $1, $2, $3}' "$out/host-dev-after") |
          awk '$2 != $4 || $3 != $5 {print $1 ": owner " $2 " mode " $3 " became owner " $4 " mode " $5}')
if [ -n "$changed" ]; then
  echo "$changed" >&2
  fail "this machine's device nodes changed while the bare root ran (above)"
fi
if [ "$status" -ne 0 ]; then
  for f in test start package; do
    if [ -s "$out/$f.log" ]; then
      echo "--- last lines of the $f command's log ($out/$f.log):" >&2
      tail -n 80 "$out/$f.log" >&2
    fi
  done
  fail "the README's commands failed on a bare Debian $version ($release) root ($((SECONDS - started)) s)"
fi
grep -E '^(100% tests passed|[0-9]+% tests passed)|tests failed out of' "$out/test.log" | tail -n 1 || true
grep -E '^== ' "$out/package.log" | tail -n 1 || true
echo "== fresh root: passed on Debian $version: the test command is green, the start command saved $out/screenshot.png, the package $(cd "$out" && ls lumora_*.deb) installed and ran, this machine's device nodes are as they were ($((SECONDS - started)) s)"
