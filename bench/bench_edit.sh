#!/usr/bin/env bash
# Trace editing, AGC and resampling on a synthetic raw survey of about 24,000
# traces of 1,000 samples, each timed against tremo's plain "*INPF" ->
# "*OUTF" copy of the same input in the same run (best of 5 each).  The AGC
# runs with a short and with the longest window: its running sums make the
# cost independent of the window.  Argument: the release build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=$(cd "${1:-build}" && pwd)
work=$(bench_dir)
trap 'rm -rf "$work"' EXIT
cd "$work"

shots=1000 channels=24 samples=1000
"$build"/bin/synth --out raw.dat --shots $shots --channels $channels --samples $samples \
    --interval 2000 --noise 200 >/dev/null

deck() { printf '>>START\n*INPF raw.dat\n%b*OUTF out.dat\n>>END\n' "$2" > "$1.dck"; }
deck copy ''
deck kill '*EDKL\nKILL 1 1000 3 4 20 22\n'
deck mute '*EDMT\nTAPR 40\nMUTE 1 1 0 100 24 0 900\nMUTE 1000 1 0 300 24 0 1500\n'
deck farm '*EDFM\nTAPR 40\nFARM 1 1 100 24 900\n'
deck agc_short '*SCAL 40 1\n'
deck agc_long '*SCAL 2000 1\n'
deck agc_rms '*SCAL 500 2\n'
deck resp '*RESP 2 1\n'
deck aued '*AUED 100 1.0 1 1\n'

run_deck() { "$build"/bin/tremo "$1.dck" "$1.lst"; }
copy=$(best_of 5 run_deck copy)
printf 'survey: %d shots x %d channels x %d samples = %d traces\n' \
    "$shots" "$channels" "$samples" $((shots * channels))
printf 'copy (*INPF *OUTF): %s s\n' "$copy"
for d in kill mute farm agc_short agc_long agc_rms resp aued; do
  t=$(best_of 5 run_deck "$d")
  printf '%-10s %s s   ratio to copy: %s\n' "$d" "$t" "$(ratio "$t" "$copy")"
done
