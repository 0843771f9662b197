#!/usr/bin/env bash
# *MIGR on a zero-offset section of 2,000 traces x 2,000 samples at 4 ms
# (diffractors, dipping planes and a syncline in v(t), with noise), made by
# synth --section: phase shift and Kirchhoff with a 2,000 m aperture, each
# timed against tremo's "*F_FILT BP" of the same section in the same run
# (best of 3 each, every core).  Targets: phase shift <= 4, Kirchhoff <= 20.
# Argument: the release build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=$(cd "${1:-build}" && pwd)
work=$(bench_dir)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$build"/bin/synth --section --out sec.dat --traces 2000 --samples 2000 --interval 4000 \
    --cdp-interval 12.5 --velocity 0:1800,8000:3500 \
    --diffractors 300:800,700:1600,1200:2400,1700:3200 \
    --planes 1000:1200:20,1000:3000:-10 --synclines 500:2800:1500 --noise 100 >/dev/null

deck() { printf '>>START\n*INPF sec.dat\n%b*OUTF %s.dat\n>>END\n' "$2" "$1" > "$1.dck"; }
velf='VELF 1 0 1800 8000 3500\n'
deck ffilt '*F_FILT BP 8 12 50 60\n'
deck phase "*MIGR 1 12.5 60 2000 10\n$velf"
deck kirch "*MIGR 2 12.5 60 2000 10\n$velf"
run_deck() { "$build"/bin/tremo "$1.dck" "$1.lst"; }

ffilt=$(best_of 3 run_deck ffilt)
phase=$(best_of 3 run_deck phase)
kirch=$(best_of 3 run_deck kirch)
for f in ffilt phase kirch; do
  [ "$(stat -c %s $f.dat)" -eq "$(stat -c %s sec.dat)" ] || { echo "$f wrote a short file" >&2; exit 1; }
done

printf 'input: 2000 traces x 2000 samples at 4 ms\n'
printf '*F_FILT BP:                  %s s\n' "$ffilt"
printf '*MIGR 1 (phase shift):       %s s  ratio to *F_FILT %s (target <= 4)\n' "$phase" "$(ratio "$phase" "$ffilt")"
printf '*MIGR 2 (Kirchhoff, 2000 m): %s s  ratio to *F_FILT %s (target <= 20)\n' "$kirch" "$(ratio "$kirch" "$ffilt")"
