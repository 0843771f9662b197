#!/usr/bin/env bash
# The filters on a synthetic raw file of 9,600 traces of 1,000 samples at 2 ms:
# "*F_FILT BP" (1,024-point transform per trace) and "*T_FILT" with 31 and
# 101 points, each timed against tremo's plain "*INPF" -> "*OUTF" copy of the
# same input in the same run (best of 5 each), and traces per second; then
# "*F_FILT BP" on 2,400 traces of 4,000 samples (4,096-point transform)
# against the copy of that file; and "*F_FILT BP" and "*T_FILT" with 101
# points on one thread (SEIS_THREADS=1) against every core, on 9,600 traces
# of 4,000 samples.
# Argument: the release build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
bench_setup "${1:-build}"

shots=400 channels=24 samples=1000
total=$((shots * channels))
"$build"/bin/synth --out raw.dat --shots $shots --channels $channels --samples $samples \
    --interval 2000 --noise 200 >/dev/null

deck() { deck_on raw.dat "$@"; }
deck copy ''
deck ffilt '*F_FILT BP 8 12 50 60\n'
deck tfilt31 '*T_FILT 10 50 1 1 31\n'
deck tfilt101 '*T_FILT 10 50 1 1 101\n'

copy=$(best_of 5 run_deck copy)
ffilt=$(best_of 5 run_deck ffilt)
t31=$(best_of 5 run_deck tfilt31)
t101=$(best_of 5 run_deck tfilt101)
same_size raw.dat ffilt tfilt31 tfilt101

printf 'input: %d traces x %d samples\n' "$total" "$samples"
printf 'copy (*INPF *OUTF):            %s s\n' "$copy"
printf '*F_FILT BP:                    %s s  ratio to copy %s\n' "$ffilt" "$(ratio "$ffilt" "$copy")"
printf '*T_FILT 31 points:             %s s  ratio to copy %s\n' "$t31" "$(ratio "$t31" "$copy")"
printf '*T_FILT 101 points:            %s s  ratio to copy %s\n' "$t101" "$(ratio "$t101" "$copy")"
awk -v n="$total" -v a="$ffilt" -v b="$t31" -v c="$t101" \
    'BEGIN { printf "traces/s: F_FILT %.0f, T_FILT 31 %.0f, T_FILT 101 %.0f\n", n / a, n / b, n / c }'

# Traces of 4,000 samples.
"$build"/bin/synth --out raw4k.dat --shots 100 --channels 24 --samples 4000 \
    --interval 2000 --noise 200 >/dev/null
deck_on raw4k.dat copy4k ''
deck_on raw4k.dat ffilt4k '*F_FILT BP 8 12 50 60\n'
copy4k=$(best_of 5 run_deck copy4k)
ffilt4k=$(best_of 5 run_deck ffilt4k)
same_size raw4k.dat ffilt4k
printf 'input: 2400 traces x 4000 samples\n'
printf 'copy (*INPF *OUTF):            %s s\n' "$copy4k"
printf '*F_FILT BP:                    %s s  ratio to copy %s (target <= 8)\n' "$ffilt4k" "$(ratio "$ffilt4k" "$copy4k")"

# One thread against every core, on 79 MB of 4,000-sample traces.
"$build"/bin/synth --out raw4kbig.dat --shots 400 --channels 24 --samples 4000 \
    --interval 2000 --noise 200 >/dev/null
deck_on raw4kbig.dat fbig '*F_FILT BP 8 12 50 60\n'
deck_on raw4kbig.dat tbig '*T_FILT 10 50 1 1 101\n'
one_thread() { SEIS_THREADS=1 "$build"/bin/tremo "$1.dck" "$1.lst"; }
f1=$(best_of 5 one_thread fbig)
fn=$(best_of 5 run_deck fbig)
t1=$(best_of 5 one_thread tbig)
tn=$(best_of 5 run_deck tbig)
# What the machine gives two threads: two one-thread runs one after the
# other against both at once (2.0 on two free cores).
sed 's/fbig\.dat/fbig2.dat/' fbig.dck > fbig2.dck
after() { one_thread fbig && one_thread fbig2; }
at_once() { one_thread fbig & one_thread fbig2; wait; }
pa=$(best_of 5 after)
po=$(best_of 5 at_once)
printf 'input: 9600 traces x 4000 samples, %s cores\n' "$(nproc)"
printf 'two one-thread *F_FILT runs one after the other / at once: %s s / %s s = %s\n' \
    "$pa" "$po" "$(ratio "$pa" "$po")"
printf '*F_FILT BP, 1 thread / every core: %s s / %s s = %s (target >= 1.7 on 2 cores)\n' \
    "$f1" "$fn" "$(ratio "$f1" "$fn")"
printf '*T_FILT 101, 1 thread / every core: %s s / %s s = %s\n' "$t1" "$tn" "$(ratio "$t1" "$tn")"
