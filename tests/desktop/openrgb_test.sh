#!/usr/bin/env bash
# The OpenRGB SDK server end to end: the demo program (simulated pad) on a
# private session bus and a private loopback, driven by a real SDK client
# (npm openrgb-sdk, pinned by tests/desktop/openrgb_client/package-lock.json
# and installed with `npm ci`) and by raw sockets for what no real client
# does. Off by default, turned on with `lumora set --openrgb-server on`; the
# device listed; a mode with its speed; Direct colours and a stream at 60
# frames a second; profiles (the presets); an unplug and a replug; then the
# hostile clients as a table (another user's process, an oversized packet,
# garbage, a client that never reads, 100 connections at once), after which
# the program still serves and the user's lighting and settings are as before.
#   openrgb_test.sh DEMO_PROGRAM LUMORA_PROGRAM CLIENT_SOURCE_DIR CLIENT_WORK_DIR
set -euo pipefail
demo=$(realpath "$1")
cli=$(realpath "$2")
client_src=$(realpath "$3")
client_dir=$4

# The SDK client, installed before the private world (which has no network):
# `npm ci` from the committed lock (integrity hashes), again only when the
# lock changed.
if [ "${LUMORA_TEST_PRIVATE:-}" != 1 ]; then
  for tool in node npm python3 ip setpriv; do
    command -v "$tool" >/dev/null || { echo "missing tool $tool: run scripts/install-deps.sh" >&2; exit 1; }
  done
  mkdir -p "$client_dir"
  cp "$client_src/package.json" "$client_src/client.js" "$client_dir/"
  if ! cmp -s "$client_src/package-lock.json" "$client_dir/package-lock.json" ||
    [ ! -d "$client_dir/node_modules/openrgb-sdk" ]; then
    cp "$client_src/package-lock.json" "$client_dir/"
    # npm's own cache, or LUMORA_DOWNLOAD_CACHE/npm when that names a folder
    # (CI's, kept between runs: what is there is not fetched again).
    npm_cache=()
    if [ -n "${LUMORA_DOWNLOAD_CACHE:-}" ]; then
      npm_cache=(--cache "$LUMORA_DOWNLOAD_CACHE/npm" --prefer-offline)
    fi
    . "$(dirname "$0")/../../scripts/retry.sh"
    retry 3 "npm ci of the SDK client (openrgb-sdk)" \
      bash -c 'cd "$1" && shift && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error "$@"' \
      _ "$client_dir" "${npm_cache[@]}" ||
      { echo "FAIL: npm ci of the SDK client" >&2; exit 1; }
  fi
fi
client_dir=$(realpath "$client_dir")
. "$(dirname "$0")/session.sh" lumora-openrgb "$0" "$@"
fail() {
  echo "FAIL: $*" >&2
  [ ! -s "$work/demo.log" ] || sed "s/^/demo: /" "$work/demo.log" >&2
  exit 1
}
# The private network namespace starts with its loopback down.
ip link set lo up || fail "could not bring up the private loopback"

mkdir -m 700 "$work/run" "$work/config" "$work/home"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
port=6743
prefs="$work/config/LumoraDemoPreferences.conf"

pad() {
  local m=$1; shift
  gdbus call --session --dest org.lumora.Lumora --object-path /org/lumora/Lumora/SimulatedPad \
    --method "org.lumora.Lumora1.SimulatedPad.$m" "$@"
}
reports() { pad Outputs | { grep -o "'[0-9a-f]*'" || true; } | tr -d "'" | cut -c1-18; }
last_report() { reports | tail -n1; }
last_report_is() { [ "$(last_report)" = "$1" ]; }
prop() { "$cli" get "$1" | cut -d= -f2-; }
prop_is() { [ "$(prop "$1")" = "$2" ]; }
name_owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.lumora.Lumora | grep -q true
}
sdk() { node "$client_dir/client.js" "$port" "$@"; }
# json FIELD: the field of the last JSON line on stdin, as JSON.
json() { tail -n1 | python3 -c "import json,sys; print(json.dumps(json.load(sys.stdin).get('$1')))"; }
listens() { python3 - "$1" "$port" <<'PY'
import socket, sys
family = socket.AF_INET6 if ":" in sys.argv[1] else socket.AF_INET
s = socket.socket(family, socket.SOCK_STREAM)
s.settimeout(2)
sys.exit(0 if s.connect_ex((sys.argv[1], int(sys.argv[2]))) == 0 else 1)
PY
}

"$demo" >"$work/demo.log" 2>&1 &
demo_pid=$!
pids+=("$demo_pid")
wait_for 20 name_owned || fail "the demo did not take its bus name"
wait_for 20 prop_is FirmwareVersion 1.05 || fail "the pad did not settle"

echo "step: off by default, on by the command line"
! listens 127.0.0.1 || fail "something listens on $port before the preference is on"
prop_is OpenRgbServer false || fail "OpenRgbServer reads $(prop OpenRgbServer) at start"
"$cli" set --openrgb-server on || fail "lumora set --openrgb-server on"
grep -qx "openrgb-server=true" "$prefs" || fail "the preference was not kept: $(cat "$prefs")"
grep -qx "openrgb-port=6743" "$prefs" || fail "the port was not kept: $(cat "$prefs")"
wait_for 5 listens 127.0.0.1 || fail "nothing listens on 127.0.0.1:$port"
wait_for 5 listens ::1 || fail "nothing listens on [::1]:$port"
grep -q "listening on 127.0.0.1:6743 and \[::1\]" "$work/demo.log" || fail "the log does not say where it listens"

echo "step: the device"
out=$(sdk list) || fail "list: $out"
[ "$(json count <<<"$out")" = 1 ] || fail "count: $out"
[ "$(json type <<<"$out")" = 7 ] || fail "type: $out"
[ "$(json zones <<<"$out")" = '["Left", "Right"]' ] || fail "zones: $out"
[ "$(json modes <<<"$out")" = '["Direct", "Off", "Static", "Breathing", "Flashing", "Spectrum Cycle", "Rainbow Wave"]' ] ||
  fail "modes: $out"
identity=$(for f in name vendor description serial location; do json $f <<<"$out"; done)

echo "step: a mode and its speed"
out=$(sdk mode Breathing 200) || fail "mode: $out"
wait_for 5 prop_is Mode breathe || fail "the mode is $(prop Mode)"
prop_is Interval 200 || fail "the Interval is $(prop Interval)"
wait_for 5 eval '[[ "$(last_report)" =~ ^00030005[0-9a-f]{6}c8ff$ ]]' || fail "the pad's last report: $(last_report)"
out=$(sdk list)
[ "$(json active <<<"$out")" = '"Breathing"' ] || fail "active mode: $out"
[ "$(json speeds <<<"$out" | python3 -c 'import json,sys; print(json.load(sys.stdin)[3])')" = "[255, 0, 200]" ] ||
  fail "Breathing's speed range and speed: $out"

echo "step: Direct colours, and a stream at 60 frames a second"
out=$(sdk direct colors 255,0,0 0,0,255 pause 300) || fail "colors: $out"
wait_for 5 prop_is RightColor '#0000ff' || fail "RightColor $(prop RightColor)"
prop_is LeftColor '#ff0000' || fail "LeftColor $(prop LeftColor)"
prop_is Mode bright || fail "Direct gave mode $(prop Mode)"
pad ClearOutputs >/dev/null
out=$(sdk stream 60 2 pause 300) || fail "stream: $out"
wait_for 5 prop_is RightColor '#040506' || fail "after the stream, RightColor $(prop RightColor)"
prop_is LeftColor '#010203' || fail "after the stream, LeftColor $(prop LeftColor)"
n=$(reports | wc -l)
# 120 frames; at most one report per zone each, and the last two are the last frame's.
[ "$n" -ge 2 ] && [ "$n" -le 240 ] || fail "$n reports for 120 frames"
[ "$(reports | tail -n2 | tr '\n' ' ')" = "00010205010203c8ff 00010105040506c8ff " ] ||
  fail "the last reports: $(reports | tail -n2 | tr '\n' ' ')"
[ "$(json active <<<"$(sdk list)")" = '"Direct"' ] || fail "the active mode is not Direct"

echo "step: profiles are the presets"
out=$(sdk save sdk-profile profiles) || fail "save: $out"
[ "$(json profiles <<<"$out")" = '["sdk-profile"]' ] || fail "profiles: $out"
"$cli" preset list | grep -qx sdk-profile || fail "the preset list: $("$cli" preset list)"
"$cli" set --mode flash --color '#00ff00' || fail "set"
out=$(sdk load sdk-profile pause 200) || fail "load: $out"
wait_for 5 prop_is LeftColor '#010203' || fail "the profile gave LeftColor $(prop LeftColor)"
prop_is Mode bright || fail "the profile gave mode $(prop Mode)"
out=$(sdk delete sdk-profile profiles) || fail "delete: $out"
[ "$(json profiles <<<"$out")" = '[]' ] || fail "after delete: $out"

echo "step: unplug and replug"
# openrgb-sdk drops a pushed update that answers no request of its own: a raw
# client of version 5 sees the pushes, the SDK client polls the count.
python3 - "$port" >"$work/pushes.out" 2>&1 <<'PY' &
import socket, struct, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=20)
s.sendall(b"ORGB" + struct.pack("<IIII", 0, 40, 4, 5))
buf, pushes = b"", 0
while pushes < 2:
    chunk = s.recv(4096)
    if not chunk:
        break
    buf += chunk
    while len(buf) >= 16:
        size = struct.unpack_from("<I", buf, 12)[0]
        if len(buf) < 16 + size:
            break
        if struct.unpack_from("<I", buf, 8)[0] == 100:
            pushes += 1
            print("update", flush=True)
        buf = buf[16 + size:]
PY
watcher=$!
sleep 0.5
pad Unplug >/dev/null
wait_for 10 grep -q update "$work/pushes.out" || fail "no list update at unplug: $(cat "$work/pushes.out")"
out=$(sdk wait-count 0 10) || fail "after unplug: $out"
[ "$(json count <<<"$out")" = 0 ] || fail "count after unplug: $out"
pad Plug >/dev/null
wait "$watcher" || fail "no list update at the replug: $(cat "$work/pushes.out")"
[ "$(grep -c update "$work/pushes.out")" = 2 ] || fail "list updates: $(cat "$work/pushes.out")"
out=$(sdk wait-count 1 10 list) || fail "after replug: $out"
[ "$(json count <<<"$out")" = 1 ] || fail "count after replug: $out"
[ "$(for f in name vendor description serial location; do json $f <<<"$out"; done)" = "$identity" ] ||
  fail "the identity changed at the replug: $out"
wait_for 20 prop_is FirmwareVersion 1.05 || fail "the pad did not settle again"

echo "step: hostile and broken clients"
"$cli" set --mode breathe --color '#123456' --interval 77 || fail "set before the table"
sleep 0.3
state=$("$cli" get)
prefs_before=$(cat "$prefs")
chmod 755 "$work"
cp -r "$client_dir" "$work/nobody-client"
chmod -R a+rX "$work/nobody-client"
raw() { python3 - "$port" "$@" <<'PY'
import socket, struct, sys, time
port, what = int(sys.argv[1]), sys.argv[2]
def conn():
    s = socket.create_connection(("127.0.0.1", port), timeout=5)
    return s
def closed(s, seconds=5):
    s.settimeout(seconds)
    try:
        while True:
            if not s.recv(65536):
                return True
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False
def pkt(i, payload=b""):
    return b"ORGB" + struct.pack("<III", 0, i, len(payload)) + payload
if what == "oversized":
    s = conn(); s.sendall(b"ORGB" + struct.pack("<III", 0, 1050, 1 << 30)); s.sendall(b"\xaa" * 65536)
    sys.exit(0 if closed(s) else 1)
if what == "garbage":
    s = conn(); s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
    sys.exit(0 if closed(s) else 1)
if what == "never-reads":
    s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect(("127.0.0.1", port)); s.setblocking(False)
    request = pkt(1, struct.pack("<I", 5)) * 256
    end = time.time() + 20
    while time.time() < end:
        try:
            s.send(request)
        except BlockingIOError:
            time.sleep(0.01)
        except (BrokenPipeError, ConnectionResetError):
            sys.exit(0)
    sys.exit(1)
if what == "hundred":
    many = []
    for _ in range(100):
        many.append(conn())
    time.sleep(1)
    for s in many:
        s.settimeout(5)
    served = 0
    for s in many:
        try:
            s.sendall(pkt(0)); served += len(s.recv(64)) == 20
        except OSError:
            pass
    print(served)
    sys.exit(0 if 0 < served <= 32 else 1)
sys.exit(2)
PY
}
as_nobody() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME=/ node "$work/nobody-client/client.js" "$port" list
}
table=(
  "another user's process|! as_nobody|belongs to uid $(id -u nobody), not to this user"
  "an oversized packet|raw oversized|a packet of 1073741824 bytes"
  "garbage|raw garbage|its bytes are not the OpenRGB SDK's"
  "a client that never reads|raw never-reads|it does not read its replies"
  "100 connections at once|raw hundred|32 clients are connected already"
)
for row in "${table[@]}"; do
  IFS='|' read -r name act logged <<<"$row"
  echo "  case: $name"
  before=$(grep -c "lumora.openrgb" "$work/demo.log" || true)
  eval "$act" >"$work/case.out" 2>&1 || fail "$name: the client saw otherwise: $(cat "$work/case.out")"
  wait_for 5 grep -qF "$logged" "$work/demo.log" || fail "$name: the log does not say \"$logged\""
  [ "$(grep -cF "$logged" "$work/demo.log")" = 1 ] || fail "$name: \"$logged\" logged more than once"
  wait_for 10 eval '[ "$(sdk list | json count)" = 1 ]' || fail "$name: the server no longer lists the pad"
  [ "$("$cli" get)" = "$state" ] || fail "$name: the lighting changed: $(diff <(echo "$state") <("$cli" get))"
  [ "$(cat "$prefs")" = "$prefs_before" ] || fail "$name: the preferences changed"
  kill -0 "$demo_pid" || fail "$name: the demo ended"
done

echo "step: off again"
"$cli" set --openrgb-server off || fail "lumora set --openrgb-server off"
grep -qx "openrgb-server=false" "$prefs" || fail "off was not kept"
wait_for 5 eval '! listens 127.0.0.1' || fail "still listening after off"
"$cli" quit || fail "quit"
wait "$demo_pid" || fail "the demo ended with status $?"
echo "PASS"
