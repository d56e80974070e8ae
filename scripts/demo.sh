#!/usr/bin/env bash
# Sets up a fresh machine, builds the simulated library and klavctl, and runs the demo on the
# simulated panel. The panel keeps its state and the uploaded pictures in build/demo-panel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target klavctl klav_sim
folder="$PWD/build/demo-panel"
build/linux/klavctl --sim "$folder" demo "$@"
echo "the simulated panel's storage: $folder"
ls -l "$folder"
