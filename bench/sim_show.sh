#!/usr/bin/env bash
# The CPU that `klavctl show` costs a frame on the simulated panel: the default dashboard every
# 0.05 s (each frame changes, so each is uploaded), with screen.png drawn only when show stops
# (the default) and with it drawn after every frame (KLAV_SIM_SCREEN=live, as every frame drew
# it before), interleaved, the median of the runs: user and system time of the whole process.
#   bench/sim_show.sh [FRAMES] [RUNS]   (default 200 frames, 5 runs of each)
# Builds what it needs in build/linux; not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-200}
runs=${2:-5}
cmake --preset linux >/dev/null
cmake --build --preset linux -j "${KLAV_JOBS:-3}" --target klavctl klav_sim >/dev/null
klavctl=$PWD/build/linux/klavctl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$klavctl" show --print-default | sed 's/^interval = .*/interval = 0.05/' >"$work/show.toml"

# The CPU seconds of one run (user plus system), with the environment given.
cpu_of_run() {
  rm -rf "$work/panel"
  /usr/bin/time -f "%U %S" -o "$work/time" env "$@" "$klavctl" -q --sim "$work/panel" \
    show "$work/show.toml" --frames "$frames" >/dev/null 2>&1
  local stored
  stored=$(sed -n 's/^stored-files //p' "$work/panel/panel-state.txt")
  [ "$stored" -eq "$frames" ] || { echo "only $stored of $frames frames were uploaded" >&2; exit 1; }
  awk '{ printf "%.3f\n", $1 + $2 }' "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/on-demand" && : >"$work/live"
for _ in $(seq "$runs"); do
  cpu_of_run KLAV_SIM_SCREEN= >>"$work/on-demand"
  cpu_of_run KLAV_SIM_SCREEN=live >>"$work/live"
done
for mode in on-demand live; do
  seconds=$(median <"$work/$mode")
  awk -v mode="$mode" -v s="$seconds" -v n="$frames" \
    'BEGIN { printf "%-9s  %s s of CPU for %d frames: %.2f ms a frame\n", mode, s, n, 1000 * s / n }'
done
