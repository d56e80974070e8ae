#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan and UBSan) and runs them at once, each for SECONDS
# (default 20), starting from the seeds in tests/fuzz/corpus/. Every input runs within 512 MB
# and 5 s; an input over either counts as a finding. Each target first runs every seed whole
# (the fuzzing itself cuts inputs at 8 KB, and some seeds are larger). Prints executions,
# coverage and findings per target; an input that crashed, hung, blew memory or broke a
# property is kept in build/fuzz/runs/TARGET/findings/ and the script exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
targets=(device_path reply transfer sim_panel state_file picture sim_screen font show_text
         expression quantize studio_request)
limits=(-rss_limit_mb=512 -malloc_limit_mb=512 -timeout=5)
# ASan holds freed memory in a quarantine of 256 MB by default, which the memory limit would
# count as the target's; a small one leaves the limit to what a target itself holds.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${KLAV_JOBS:-$(nproc)}"

runs=build/fuzz/runs
rm -rf "$runs"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$runs/$target/corpus" "$runs/$target/findings"
  {
    build/fuzz/tests/fuzz/fuzz_$target "${limits[@]}" -artifact_prefix="$runs/$target/findings/" \
      "tests/fuzz/corpus/$target"/* &&
      build/fuzz/tests/fuzz/fuzz_$target "${limits[@]}" -max_total_time="$seconds" -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$runs/$target/findings/" \
        "$runs/$target/corpus" "tests/fuzz/corpus/$target"
  } >"$runs/$target/log" 2>&1 &
  pids+=($!)
done

failed=0
printf '%-14s %12s %9s %9s %8s %9s %5s\n' target executions coverage features crashes time-outs ooms
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log=$runs/$target/log
  code=0
  wait "${pids[$i]}" || code=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  # A target that never ran (its program missing) has no figures: it counts as failed below.
  coverage=$({ grep -o 'cov: [0-9]*' "$log" || true; } | tail -1 | cut -d' ' -f2)
  features=$({ grep -o 'ft: [0-9]*' "$log" || true; } | tail -1 | cut -d' ' -f2)
  # libFuzzer names each finding by its kind.
  timeouts=$(find "$runs/$target/findings" -type f -name 'timeout-*' | wc -l)
  ooms=$(find "$runs/$target/findings" -type f -name 'oom-*' | wc -l)
  crashes=$(($(find "$runs/$target/findings" -type f | wc -l) - timeouts - ooms))
  if [ "$code" -ne 0 ] && [ $((crashes + timeouts + ooms)) -eq 0 ]; then crashes=1; fi
  printf '%-14s %12s %9s %9s %8s %9s %5s\n' "$target" "${executions:-?}" "${coverage:-?}" \
    "${features:-?}" "$crashes" "$timeouts" "$ooms"
  if [ $((crashes + timeouts + ooms)) -ne 0 ]; then
    failed=$((failed + 1))
    echo "  $target: see $log and $runs/$target/findings/" >&2
  fi
done
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
