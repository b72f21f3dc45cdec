#!/usr/bin/env bash
# Renders the real main window into docs/ (on the simulated pad, headless):
# screenshot-connected.png, screenshot-disconnected.png, their @2x variants
# (device pixel ratio 2) and art-preview.png. Run it after any change to the
# window's look or its first-start state:
#   bash scripts/screenshots.sh [<output dir>, default docs]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-docs}")"
mkdir -p "$out"
bash scripts/build.sh release lumora_screenshots
# A private home, runtime and working folder: no settings file of the user's
# own, the first-start state of a new user.
home=$(mktemp -d /tmp/lumora-shots-XXXXXX)
trap 'rm -rf "$home"' EXIT
chmod 700 "$home"
mkdir -m 700 "$home/config"  # a new user's configuration folder: the first start creates the file
program="$PWD/build/release/tools/lumora_screenshots"
for scale in 1 2; do
  (cd "$home" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
    QT_SCALE_FACTOR="$scale" "$program" "$out")
done
