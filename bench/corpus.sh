#!/usr/bin/env bash
# klav's PNG encoder on the corpus of bench/corpus/ against `optipng -o7` and
# `zopflipng --iterations=15 --filters=0me`, run side by side, picture by picture, on the same
# pixels (klav's smallest-mode file is what the peers start from). Sizes in bytes; klav's times
# are the median CPU time of RUNS encodings, the peers' one run's CPU time (user and system).
# Prints a line a picture and the geometric means and worst cases the docs quote.
# Usage: bench/corpus.sh [RUNS]   (default 5). Builds what it needs in build/linux.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
cmake --preset linux >/dev/null
cmake --build --preset linux -j 4 --target klav_encode_corpus >/dev/null
encode=$PWD/build/linux/klav_encode_corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpu_ms() {
  /usr/bin/time -f '%U %S' -o "$work/time" "$@" >/dev/null 2>&1
  awk '{ printf "%.0f", ($1 + $2) * 1000 }' "$work/time"
}

printf '%-22s %8s %8s %8s %8s %8s | %8s %8s %8s\n' picture smallest ms fast ms fast/sm \
  optipng zopfli ms
for picture in bench/corpus/*.png; do
  name=$(basename "$picture")
  read -r _ small small_ms fast fast_ms < <("$encode" "$runs" "$work" "$picture")
  opt_ms=$(cpu_ms optipng -quiet -force -o7 -out "$work/opt-$name" "$work/$name")
  zop_ms=$(cpu_ms zopflipng -y --iterations=15 --filters=0me "$work/$name" "$work/zop-$name")
  opt=$(stat -c %s "$work/opt-$name")
  zop=$(stat -c %s "$work/zop-$name")
  echo "$name $small $small_ms $fast $fast_ms $opt $opt_ms $zop $zop_ms"
done | awk '
  function max(a, b) { return a > b ? a : b }
  {
    printf "%-22s %8d %8.1f %8d %8.2f %8.3f | %8d %8d %8d %6d\n", $1, $2, $3, $4, $5, $4 / $2,
      $6, $7, $8, $9
    n++; gz += log($2 / $8); go += log($2 / $6); gf += log($4 / $2)
    wz = max(wz, $2 / $8); wo = max(wo, $2 / $6); wf = max(wf, $4 / $2)
    ts = max(ts, $3); tf = max(tf, $5)
  }
  END {
    printf "smallest / zopflipng: geomean %.3f, worst %.3f\n", exp(gz / n), wz
    printf "smallest / optipng -o7: geomean %.3f, worst %.3f\n", exp(go / n), wo
    printf "fast / smallest: geomean %.3f, worst %.3f\n", exp(gf / n), wf
    printf "slowest picture: smallest %.1f ms, fast %.2f ms of CPU\n", ts, tf
  }'
