#!/usr/bin/env bash
# The full processing flow on a synthetic survey of about 32,000 traces of
# 1,000 samples: raw records "*INPF" -> "*SORT" -> "*NMOT" -> "*STAK" ->
# "*OUTF", timed against tremo's plain "*INPF" -> "*OUTF" copy of the same
# input in the same run (best of 5 each).  Also the moveout and stack alone on
# the sorted gathers, against the copy of the gathers, and traces per second.
# Argument: the release build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=$(cd "${1:-build}" && pwd)
work=$(bench_dir)
trap 'rm -rf "$work"' EXIT
cd "$work"

shots=1333 channels=24 samples=1000
total=$((shots * channels))
"$build"/bin/synth --out raw.dat --cards sort.cards --velf-cards nmot.velf --shots $shots \
    --channels $channels --samples $samples --interval 2000 --noise 200 >/dev/null

sort_deck=$(printf '*SORT 12 19\n%s' "$(cat sort.cards)")
velf=$(cat nmot.velf)
printf '>>START\n*INPF raw.dat\n*OUTF copy.dat\n>>END\n' > copy.dck
printf '>>START\n*INPF raw.dat\n%s\n*NMOT\n%s\n*STAK\n*OUTF stack.dat\n>>END\n' \
    "$sort_deck" "$velf" > flow.dck
# The CDP gathers themselves, for the moveout and stack alone.
printf '>>START\n*INPF raw.dat\n%s\n*OUTF gathers.dat\n>>END\n' "$sort_deck" > gathers.dck
printf '>>START\n*INPF gathers.dat\n*OUTF gcopy.dat\n>>END\n' > gcopy.dck
printf '>>START\n*INPF gathers.dat\n*NMOT\n%s\n*STAK\n*OUTF gstack.dat\n>>END\n' "$velf" > nmst.dck

run_deck() { "$build"/bin/tremo "$1.dck" "$1.lst"; }
run_deck gathers >/dev/null

copy=$(best_of 5 run_deck copy)
flow=$(best_of 5 run_deck flow)
gcopy=$(best_of 5 run_deck gcopy)
nmst=$(best_of 5 run_deck nmst)
stacked=$(( $(stat -c %s stack.dat) / (240 + 2 * samples) ))
[ "$stacked" -gt 0 ] || { echo "the flow wrote no stacked trace" >&2; exit 1; }

printf 'survey: %d shots x %d channels x %d samples = %d traces; %d CDPs stacked\n' \
    "$shots" "$channels" "$samples" "$total" "$stacked"
printf 'copy of the raw file (*INPF *OUTF):     %s s\n' "$copy"
printf 'flow (*INPF *SORT *NMOT *STAK *OUTF):   %s s\n' "$flow"
printf 'copy of the gathers:                    %s s\n' "$gcopy"
printf 'moveout and stack of the gathers:       %s s\n' "$nmst"
printf 'ratio flow / copy: %s (target <= 3)\n' "$(ratio "$flow" "$copy")"
printf 'ratio moveout and stack / copy of the gathers: %s\n' "$(ratio "$nmst" "$gcopy")"
awk -v n="$total" -v f="$flow" 'BEGIN { printf "flow: %.0f traces/s\n", n / f }'
