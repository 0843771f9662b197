#!/usr/bin/env bash
# Runs the fuzz targets of tests/fuzz for a given time each and reports
# executions per second, new coverage and any crash.
#
#   bench/fuzz.sh BUILD_DIR [SECONDS_PER_TARGET] [TARGET...]
#
# BUILD_DIR is a build configured with clang, e.g.
#   CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja \
#     -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEIS_SANITIZE=ON -DSEIS_FUZZ=ON -DSEIS_TESTS=OFF
#   ninja -C build-fuzz $(ninja -C build-fuzz -t targets all | grep -o '^fuzz_[a-z0-9_]*' | grep -v support | sort -u)
# Each target starts from tests/fuzz/corpus/<target>/ (read only); what it
# finds goes to a scratch corpus, crashes to FUZZ_OUT (default
# /tmp/seisfuzz-out)/<target>/.  A crashing input belongs in the corpus,
# with the fix, so that the replay tests of the normal build keep it.
# The machine is shared: every target runs under nice -n 10 with one job.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: bench/fuzz.sh BUILD_DIR [SECONDS] [TARGET...]}" && pwd)
seconds=${2:-300}
shift $(( $# >= 2 ? 2 : 1 ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(seisconv_segy seisconv_su seisconv_seg2 trace_file tremo_deck kelda_answers qlook_keys)
fi
out=${FUZZ_OUT:-/tmp/seisfuzz-out}
status=0
printf '%-16s %8s %12s %10s %6s %s\n' target seconds executions "exec/s" cov result
for t in "${targets[@]}"; do
  bin="$build/bin/fuzz_$t"
  [ -x "$bin" ] || { echo "$t: $bin not built" >&2; status=1; continue; }
  mkdir -p "$out/$t/corpus" "$out/$t/crashes"
  log="$out/$t/log"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=print_stacktrace=1 \
    nice -n 10 "$bin" -max_total_time="$seconds" -jobs=1 -workers=1 -print_final_stats=1 \
      -max_len=65536 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$out/$t/crashes/" \
      "$out/$t/corpus" "$here/tests/fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  # -jobs=1 writes the fuzzer's own output to fuzz-0.log in the working folder.
  [ -f fuzz-0.log ] && { cat fuzz-0.log >>"$log"; rm -f fuzz-0.log; }
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  time=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | tail -1 | awk '{print $5}')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  runs=${runs:-0}; time=${time:-$seconds}; cov=${cov:-?}
  rate=$(awk -v r="$runs" -v s="$time" 'BEGIN { printf "%.0f", (s > 0 ? r / s : 0) }')
  crashes=$(find "$out/$t/crashes" -type f | wc -l)
  result=ok
  if [ "$rc" -ne 0 ] || [ "$crashes" -gt 0 ]; then result="FOUND $crashes (see $log)"; status=1; fi
  printf '%-16s %8s %12s %10s %6s %s\n' "$t" "$time" "$runs" "$rate" "$cov" "$result"
done
exit $status
