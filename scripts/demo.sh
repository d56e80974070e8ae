#!/usr/bin/env bash
# Sets up what building klavctl needs (the main road of setup.sh: no test tools, no kernel),
# builds the simulated library and klavctl without tests or benchmarks, and runs the demo on the
# simulated panel. The panel keeps its state and the uploaded pictures in build/demo-panel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "${KLAV_JOBS:-$(nproc)}" --target klavctl klav_sim
folder="$PWD/build/demo-panel"
klavctl() { build/release/klavctl --sim "$folder" "$@"; }
klavctl demo
echo "look in $folder:"
echo "  M7-S0-O-R0.png  the portrait picture the panel shows at 0 and 180 degrees"
echo "  M7-S0-O-R1.png  the landscape picture it shows at 90 and 270 degrees"
echo "  screen.png      the glass as it looks now: $(klavctl screen)"
echo "turn the screen back with: build/release/klavctl --sim $folder direction 0"
