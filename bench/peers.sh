#!/usr/bin/env bash
# klavctl show's CPU time a frame against lcd4linux's image driver (PNG output, 240x320) on the
# same busy page: a photograph strip, texts, bars and graphs (lcd4linux has no graph widget: each
# graph is a bar of the same value there), redrawn ten times a second, every frame written to a
# file. Each program runs whole for SECONDS, turn about, ROUNDS times; its CPU time (user and
# system, from the kernel's accounting of the finished child) is divided by the frames it wrote,
# and the medians are compared. klav's side is its own loop (bench/show_frames.cpp) with a panel
# that is a file, so the wire costs neither program anything.
# Usage: bench/peers.sh [ROUNDS] [SECONDS]   (default 5 rounds of 10 s). Needs lcd4linux
# (scripts/setup.sh --bench); builds what it needs in build/linux; not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
seconds=${2:-10}
command -v lcd4linux >/dev/null || { echo "peers: lcd4linux is missing (scripts/setup.sh --bench)" >&2; exit 1; }
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target klav_show_frames >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp bench/peers/busy.toml tests/media_library/fixtures/photo-strip.png "$work/"
# lcd4linux reads only a configuration no one else may write.
install -m 600 bench/peers/busy-lcd4linux.conf "$work/busy.conf"

python3 - "$work" "$rounds" "$seconds" "$PWD/build/linux/klav_show_frames" <<'PY'
import os, resource, statistics, subprocess, sys, time

work, rounds, seconds, frames_program = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]

def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime

def lcd4linux():
    """CPU seconds and frames of lcd4linux run for `seconds`: a frame is each new picture file
    it renames into place, seen by its inode and time."""
    out = os.path.join(work, "lcd4linux.png")
    before = children_cpu()
    process = subprocess.Popen(["lcd4linux", "-F", "-q", "-f", "busy.conf", "-o", out],
                               cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen, frames, end = None, 0, time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            status = os.stat(out)
            stamp = (status.st_ino, status.st_mtime_ns)
            if stamp != seen:
                seen, frames = stamp, frames + 1
        except FileNotFoundError:
            pass
        time.sleep(0.002)
    process.terminate()
    process.wait()
    return children_cpu() - before, frames

def klav():
    before = children_cpu()
    done = subprocess.run([frames_program, "busy.toml", str(int(seconds * 10)),
                           os.path.join(work, "klav.png")], cwd=work, capture_output=True,
                          text=True, check=True)
    frames = int(done.stdout.split()[-1])
    return children_cpu() - before, frames

ours, theirs = [], []
for _ in range(rounds):
    for run, into in ((klav, ours), (lcd4linux, theirs)):
        cpu, frames = run()
        into.append(1000 * cpu / max(frames, 1))
klav_ms, peer_ms = statistics.median(ours), statistics.median(theirs)
print(f"CPU a frame of the busy page (ms, median of {rounds} runs of {seconds:g} s each):")
print(f"  klavctl show {klav_ms:.2f} (runs {', '.join(f'{v:.2f}' for v in ours)})")
print(f"  lcd4linux's image driver {peer_ms:.2f} (runs {', '.join(f'{v:.2f}' for v in theirs)})")
print(f"  klavctl show / lcd4linux = {klav_ms / peer_ms:.2f}x (goal: 1.00x at most)")
PY
