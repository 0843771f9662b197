#!/usr/bin/env bash
# The filters on a synthetic raw file of 9,600 traces of 1,000 samples at 2 ms:
# "*F_FILT BP" (1,024-point transform per trace) and "*T_FILT" with 31 and
# 101 points, each timed against tremo's plain "*INPF" -> "*OUTF" copy of the
# same input in the same run (best of 5 each), and traces per second; then
# "*F_FILT BP" on 2,400 traces of 4,000 samples (4,096-point transform)
# against the copy of that file; and "*F_FILT BP" and "*T_FILT" with 101
# points on one thread (SEIS_THREADS=1) against every core, on 9,600 traces
# of 4,000 samples.  With an earlier release build (the second argument, or
# BASELINE_BUILD), "*F_FILT BP" of this build against that one on the
# 9,600 x 1,000 and 2,400 x 4,000 files, both builds in turn (the median of
# the ratios of 11 pairs, the order alternating, wall and processor time),
# input and output in memory (/dev/shm) and on disk (the scratch directory);
# the two builds must write the same bytes.
# Arguments: the release build directory [the earlier release build].
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
baseline=$(baseline_build "${2:-}")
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

# This build against the earlier one, pair by pair.
[ -n "$baseline" ] || { echo '(no BASELINE_BUILD: *F_FILT time / earlier time not measured)'; exit 0; }
# seconds command...: the wall time and the processor time (user + system)
# of one run.
seconds() {
  local TIMEFORMAT='%R %U %S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1) || { echo "benchmark command failed: $*" >&2; exit 1; }
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$t"
}
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.3f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# pairs dir name: 11 pairs of runs of name.dck in dir, this build and the
# earlier one in turn, the order alternating (untimed before each run: the
# history files of the run before removed, so that every run writes the
# same, and sync); prints the median wall times, the median of the pairs'
# ratios and their range, and the median ratio of processor times.
pairs() {
  local dir=$1 name=$2 i a b
  local ta=() tb=() r=() c=()
  fresh() { rm -f "$dir/$name".H*; sync; }
  ours() { fresh; a=$(cd "$dir" && seconds "$build"/bin/tremo "$name.dck" "$name.lst"); }
  theirs() { fresh; b=$(cd "$dir" && seconds "$baseline"/bin/tremo "$name.dck" "$name.lst"); }
  for ((i = 0; i < 11; i++)); do
    if ((i % 2 == 0)); then ours; theirs; else theirs; ours; fi
    ta+=("${a% *}") tb+=("${b% *}")
    r+=("$(awk -v a="${a% *}" -v b="${b% *}" 'BEGIN { printf "%.4f", a / b }')")
    c+=("$(awk -v a="${a#* }" -v b="${b#* }" 'BEGIN { printf "%.4f", a / b }')")
  done
  printf '%s %s %s %s %s %s\n' "$(printf '%s\n' "${ta[@]}" | median)" \
    "$(printf '%s\n' "${tb[@]}" | median)" "$(printf '%s\n' "${r[@]}" | median)" \
    "$(printf '%s\n' "${r[@]}" | sort -g | head -1)" "$(printf '%s\n' "${r[@]}" | sort -g | tail -1)" \
    "$(printf '%s\n' "${c[@]}" | median)"
}
# same_bytes dir name: this build's and the earlier build's output of
# name.dck equal (each run without history files before it: the traces name
# theirs).
same_bytes() {
  (cd "$1" && rm -f "$2".H* && "$build"/bin/tremo "$2.dck" "$2.lst" >/dev/null 2>&1 &&
    mv "$2.dat" "$2.ours" && rm -f "$2".H* &&
    "$baseline"/bin/tremo "$2.dck" "$2.lst" >/dev/null 2>&1 && cmp -s "$2.dat" "$2.ours") ||
    { echo "the earlier build's *F_FILT writes other bytes ($1/$2)" >&2; exit 1; }
  rm -f "$1/$2.ours"
}
mem=$(mktemp -d /dev/shm/seisbench.XXXXXX)
trap 'rm -rf "$work" "$mem"' EXIT
cp raw.dat raw4k.dat ffilt.dck ffilt4k.dck "$mem"/
printf '*F_FILT BP 8 12 50 60, this build / %s, wall time (median of 11 pairs, range; processor time):\n' "$baseline"
for place in memory disk; do
  dir=$work
  [ "$place" = memory ] && dir=$mem
  for name in ffilt ffilt4k; do
    same_bytes "$dir" "$name"
    read -r a b r lo hi cpu < <(pairs "$dir" "$name")
    size="9600 x 1000"
    [ "$name" = ffilt4k ] && size="2400 x 4000"
    printf '  %-6s %s samples: %s s / %s s = %s (%s-%s; %s) (target <= 0.7)\n' \
      "$place" "$size" "$a" "$b" "$r" "$lo" "$hi" "$cpu"
  done
done
