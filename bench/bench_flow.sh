#!/usr/bin/env bash
# The processing flow "*INPF" -> "*NMOT" -> "*STAK" -> "*OUTF" on 32,000
# CDP-gather traces of 1,000 samples, timed against tremo's plain "*INPF" ->
# "*OUTF" copy of the same input in the same run (best of 5 each).  Prints
# the flow's time as a ratio to the copy, the same for the moveout alone
# (every corrected trace written), and the flow's traces per second.
# Argument: the release build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
repo=$(cd "$here/.." && pwd)
build=$(cd "${1:-build}" && pwd)
work=$(bench_dir)
trap 'rm -rf "$work"' EXIT
cd "$work"

cdps=1000 traces=32 samples=1000 interval=2000
total=$((cdps * traces))
# CDP gathers with end-of-record marks: made here until the geometry can sort
# a synthetic survey into gathers.
g++ -O2 -std=c++20 -I"$repo" "$here/make_gathers.cpp" "$repo/common/trace_format.cpp" \
    -o make_gathers
./make_gathers gathers.dat $cdps $traces $samples $interval

velf='VELF  100 0 2000 250 2200 500 2400 800 2640 1100 2880 1400 3120 1700 3360
VELF 1099 0 2500 250 2700 500 2900 800 3140 1100 3380 1400 3620 1700 3860'
printf '>>START\n*INPF gathers.dat\n*OUTF copy.dat\n>>END\n' > copy.dck
printf '>>START\n*INPF gathers.dat\n*NMOT 0.5\n%s\n*STAK\n*OUTF stack.dat\n>>END\n' "$velf" > flow.dck
printf '>>START\n*INPF gathers.dat\n*NMOT 0.5\n%s\n*OUTF nmo.dat\n>>END\n' "$velf" > nmot.dck

run_deck() { "$build"/bin/tremo "$1.dck" "$1.lst"; }

base=$(best_of 5 run_deck copy)
flow=$(best_of 5 run_deck flow)
nmot=$(best_of 5 run_deck nmot)
stacked=$(( $(stat -c %s stack.dat) / (240 + 2 * samples) ))
[ "$stacked" -eq "$cdps" ] || { echo "flow wrote $stacked stacked traces, expected $cdps" >&2; exit 1; }

printf 'input: %d CDP gathers x %d traces x %d samples\n' "$cdps" "$traces" "$samples"
printf 'copy (*INPF *OUTF):                %s s\n' "$base"
printf 'flow (*INPF *NMOT *STAK *OUTF):    %s s\n' "$flow"
printf 'moveout (*INPF *NMOT *OUTF):       %s s\n' "$nmot"
printf 'ratio flow / copy:    %s (target <= 3)\n' "$(ratio "$flow" "$base")"
printf 'ratio moveout / copy: %s\n' "$(ratio "$nmot" "$base")"
awk -v n="$total" -v f="$flow" 'BEGIN { printf "flow: %.0f traces/s\n", n / f }'
