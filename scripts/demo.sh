#!/usr/bin/env bash
# Sets up a fresh machine, builds the simulated library and klavctl, and runs the demo on the
# simulated panel. The panel keeps its state and the uploaded pictures in build/demo-panel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target klavctl klav_sim
folder="$PWD/build/demo-panel"
klavctl() { build/linux/klavctl --sim "$folder" "$@"; }
klavctl demo
echo "look in $folder:"
echo "  M7-S0-O-R0.png  the portrait picture the panel shows at 0 and 180 degrees"
echo "  M7-S0-O-R1.png  the landscape picture it shows at 90 and 270 degrees"
echo "  screen.png      the glass as it looks now: $(klavctl screen)"
echo "turn the screen back with: build/linux/klavctl --sim $folder direction 0"
