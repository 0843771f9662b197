#!/usr/bin/env bash
# *MIGR on a zero-offset section of 2,000 traces x 2,000 samples at 4 ms
# (diffractors, dipping planes and a syncline in v(t), with noise), made by
# synth --section: phase shift and Kirchhoff with a 2,000 m aperture, each
# timed against tremo's "*F_FILT BP" of the same section in the same run
# (best of 3 each, every core).  Targets: phase shift <= 4, Kirchhoff <= 20.
# Then where the time goes: the work *MIGR lists (wavefield updates and
# multipliers of the phase shift, terms of Kirchhoff), the time each costs
# on every core together, and the time each could cost within the target.
# Argument: the release build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
bench_setup "${1:-build}"

"$build"/bin/synth --section --out sec.dat --traces 2000 --samples 2000 --interval 4000 \
    --cdp-interval 12.5 --velocity 0:1800,8000:3500 \
    --diffractors 300:800,700:1600,1200:2400,1700:3200 \
    --planes 1000:1200:20,1000:3000:-10 --synclines 500:2800:1500 --noise 100 >/dev/null

deck() { deck_on sec.dat "$@"; }
velf='VELF 1 0 1800 8000 3500\n'
deck ffilt '*F_FILT BP 8 12 50 60\n'
deck phase "*MIGR 1 12.5 60 2000 10\n$velf"
deck kirch "*MIGR 2 12.5 60 2000 10\n$velf"

ffilt=$(best_of 3 run_deck ffilt)
phase=$(best_of 3 run_deck phase)
kirch=$(best_of 3 run_deck kirch)
same_size sec.dat ffilt phase kirch

printf 'input: 2000 traces x 2000 samples at 4 ms, %s cores\n' "$(nproc)"
printf '*F_FILT BP:                  %s s\n' "$ffilt"
printf '*MIGR 1 (phase shift):       %s s  ratio to *F_FILT %s (target <= 4)\n' "$phase" "$(ratio "$phase" "$ffilt")"
printf '*MIGR 2 (Kirchhoff, 2000 m): %s s  ratio to *F_FILT %s (target <= 20)\n' "$kirch" "$(ratio "$kirch" "$ffilt")"

# Where the time goes, from the listings: core-nanoseconds per unit of work
# as measured (the whole run over the work), and as the target allows.
read -r nt2 nx2 updates mults < <(sed -n \
    's/.*Phase shift: transforms of \([0-9]*\) samples and \([0-9]*\) traces, \([0-9]*\) wavefield updates, \([0-9]*\) multipliers.*/\1 \2 \3 \4/p' phase.lst)
terms=$(sed -n 's/.*Kirchhoff: \([0-9]*\) terms summed.*/\1/p' kirch.lst)
awk -v c="$(nproc)" -v f="$ffilt" -v p="$phase" -v k="$kirch" -v nt2="$nt2" -v nx2="$nx2" \
    -v u="$updates" -v m="$mults" -v t="$terms" 'BEGIN {
  printf "phase shift: transforms %d x %d, %.3g wavefield updates (complex multiply-add) and %.3g multipliers (square root, cosine, sine)\n", nt2, nx2, u, m
  printf "  %.2f core-ns per update as measured; the target (4 x *F_FILT) allows %.2f\n", p * c * 1e9 / u, 4 * f * c * 1e9 / u
  printf "Kirchhoff: %.3g terms (interpolated, triangle-filtered sample times weight)\n", t
  printf "  %.2f core-ns per term as measured; the target (20 x *F_FILT) allows %.2f\n", k * c * 1e9 / t, 20 * f * c * 1e9 / t
}'
