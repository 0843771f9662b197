#!/usr/bin/env bash
# tremo's "*INPF, *SORT, *OUTF" timed against the plain "*INPF, *OUTF" copy
# of the same file in the same run: first a survey of 1333 shots x 24
# channels x 1000 samples with the shots on SNSN cards (one card per run of
# shots) and, in a second sort, on one SN card per shot; then about 1 GB of
# 1,000-sample traces (4800 shots x 96 channels, 460,800 traces in one
# repeat shot).  Argument: the release build directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-build}" && pwd)
work=$(bench_dir)
trap 'rm -rf "$work"' EXIT
cd "$work"

survey=(--shots 1333 --channels 24 --samples 1000 --spacing 12.5 --inline-offset 3.25 --noise 100)
"$build"/bin/synth --out raw.dat --cards snsn.cards "${survey[@]}" >/dev/null
"$build"/bin/synth --out raw.dat --cards sn.cards --shot-cards sn "${survey[@]}" >/dev/null
traces=$(( $(stat -c %s raw.dat) / (240 + 2 * 1000) ))

printf '>>START\n*INPF raw.dat\n*OUTF copy.dat\n>>END\n' > copy.dck
for c in snsn sn; do
  { printf '>>START\n*INPF raw.dat\n*SORT\n'; cat "$c.cards"; printf '*OUTF %s.dat\n>>END\n' "$c"; } > "$c.dck"
done

# Every timed run starts with nothing left to write back from the one before.
export BEST_OF_SETUP=sync
copy_tremo() { "$build"/bin/tremo copy.dck copy.lst; }
sort_snsn() { "$build"/bin/tremo snsn.dck snsn.lst; }
sort_sn() { "$build"/bin/tremo sn.dck sn.lst; }

base=$(best_of 5 copy_tremo)
snsn=$(best_of 5 sort_snsn)
sn=$(best_of 5 sort_sn)
for f in copy snsn sn; do
  [ "$(stat -c %s $f.dat)" = "$(stat -c %s raw.dat)" ] || { echo "$f.dat has the wrong size" >&2; exit 1; }
done
printf 'survey: %s traces (1333 shots x 24 channels x 1000 samples), %s bytes\n' "$traces" "$(stat -c %s raw.dat)"
printf 'tremo copy:               %s s\n' "$base"
printf 'tremo sort, SNSN cards:   %s s\n' "$snsn"
printf 'tremo sort, SN cards:     %s s\n' "$sn"
printf 'ratio sort / copy (SNSN): %s (target <= 3)\n' "$(ratio "$snsn" "$base")"
printf 'ratio sort / copy (SN):   %s\n' "$(ratio "$sn" "$base")"
rm -f raw.dat copy.dat snsn.dat sn.dat

# About 1 GB in one repeat shot.  Each run writes a new file.
"$build"/bin/synth --out big.dat --cards big.cards --shots 4800 --channels 96 --samples 1000 \
    --spacing 12.5 --noise 100 >/dev/null
printf '>>START\n*INPF big.dat\n*OUTF bigcopy.dat\n>>END\n' > bigcopy.dck
{ printf '>>START\n*INPF big.dat\n*SORT\n'; cat big.cards; printf '*OUTF bigsort.dat\n>>END\n'; } > bigsort.dck
big_copy() { rm -f bigcopy.dat; "$build"/bin/tremo bigcopy.dck bigcopy.lst; }
big_sort() { rm -f bigsort.dat; "$build"/bin/tremo bigsort.dck bigsort.lst; }
bcopy=$(best_of 3 big_copy)
bsort=$(best_of 3 big_sort)
[ "$(stat -c %s bigsort.dat)" = "$(stat -c %s big.dat)" ] || { echo "bigsort.dat has the wrong size" >&2; exit 1; }
printf 'survey: 460800 traces (4800 shots x 96 channels x 1000 samples), %s bytes\n' "$(stat -c %s big.dat)"
printf 'tremo copy:               %s s\n' "$bcopy"
printf 'tremo sort, SNSN cards:   %s s\n' "$bsort"
printf 'ratio sort / copy (1 GB): %s (target <= 2)\n' "$(ratio "$bsort" "$bcopy")"
