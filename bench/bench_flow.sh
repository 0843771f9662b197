#!/usr/bin/env bash
# The processing flow *INPF -> *NMOT -> *STAK -> *OUTF on 32,000 CDP-gather
# traces of 1,000 samples, timed against a plain *INPF -> *OUTF copy of the
# same input in the same run (best of 3 each).  Prints the flow's time as a
# ratio to the copy and the flow's traces per second.
# Argument: the release build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
tremo="$build/bin/tremo"
[ -x "$tremo" ] || { echo "no tremo in $build/bin" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cdps=1000
traces=32
samples=1000
interval=2000
g++ -O2 -std=c++20 -I"$repo" "$here/make_gathers.cpp" "$repo/common/trace_format.cpp" \
    -o "$work/make_gathers"
"$work/make_gathers" "$work/gathers.dat" $cdps $traces $samples $interval
total=$((cdps * traces))

cat >"$work/copy.dck" <<'DECK'
>>START
*INPF gathers.dat
*OUTF copy.dat
>>END
DECK
cat >"$work/flow.dck" <<'DECK'
>>START
*INPF gathers.dat
*NMOT 0.5
VELF  100 0 2000 250 2200 500 2400 800 2640 1100 2880 1400 3120 1700 3360
VELF 1099 0 2500 250 2700 500 2900 800 3140 1100 3380 1400 3620 1700 3860
*STAK
*OUTF stack.dat
>>END
DECK

# The moveout alone, writing every corrected trace: the cost of *NMOT itself.
sed -e '/^\*STAK$/d' -e 's/^\*OUTF stack.dat$/*OUTF nmo.dat/' "$work/flow.dck" >"$work/nmot.dck"

# Best wall-clock time of three runs of a deck, in seconds.
best_of_3() {
  local best="" t0 t1 s
  for _ in 1 2 3; do
    t0=$(date +%s%N)
    (cd "$work" && "$tremo" "$1.dck" "$1.lst" >/dev/null)
    t1=$(date +%s%N)
    s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    if [ -z "$best" ] || awk -v x="$s" -v y="$best" 'BEGIN { exit !(x < y) }'; then best=$s; fi
  done
  echo "$best"
}

copy=$(best_of_3 copy)
flow=$(best_of_3 flow)
nmot=$(best_of_3 nmot)
stacked=$(( $(stat -c %s "$work/stack.dat") / (240 + 2 * samples) ))
[ "$stacked" -eq "$cdps" ] || { echo "flow wrote $stacked stacked traces, expected $cdps" >&2; exit 1; }

echo "input: $total traces of $samples samples ($cdps CDP gathers of $traces)"
echo "copy (*INPF -> *OUTF):                 ${copy} s"
echo "flow (*INPF -> *NMOT -> *STAK -> *OUTF): ${flow} s"
echo "moveout (*INPF -> *NMOT -> *OUTF):      ${nmot} s"
awk -v f="$flow" -v c="$copy" -v m="$nmot" -v n="$total" 'BEGIN {
  printf "flow / copy ratio:    %.2f (target <= 3)\n", f / c
  printf "moveout / copy ratio: %.2f\n", m / c
  printf "flow throughput:      %.0f traces/s\n", n / f
}'
