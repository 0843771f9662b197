#!/usr/bin/env bash
# tremo's "*INPF, *SORT, *OUTF" of a raw survey close to the format's limit of
# 32767 traces (1333 shots x 24 channels x 1000 samples), timed against the
# plain "*INPF, *OUTF" copy of the same file in the same run.  The shots go on
# SNSN cards (one card per run of shots) and, in a second sort, on one SN card
# per shot.  Argument: the release build directory.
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
