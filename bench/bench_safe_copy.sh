#!/usr/bin/env bash
# tremo's "*INPF" -> "*OUTF" copy now that the output is written under a
# temporary name, synced and renamed into place: its ratio to cp of the same
# file, and the sync's own cost (cp followed by a sync of the copy, against
# cp alone), all in the same run.  With a second build folder (one without
# the synced outputs) its copy ratio is measured too and the two compared.
# Arguments: the release build directory [the baseline build directory].
# SHOTS sets the survey size (default 500 shots x 96 channels x 2500 samples,
# about 250 MB).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-build}" && pwd)
old=${2:+$(cd "$2" && pwd)}
shots=${SHOTS:-500}
work=$(bench_dir)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$build"/bin/synth --out raw.dat --shots "$shots" --channels 96 --samples 2500 --noise 200 >/dev/null
printf '>>START\n*INPF raw.dat\n*OUTF copy.dat\n>>END\n' > copy.dck

# Every run writes a new file, the old one removed first, on every side.
copy_cp() { rm -f cp.dat; cp raw.dat cp.dat; }
copy_cp_sync() { rm -f cp.dat; cp raw.dat cp.dat; sync cp.dat; }
copy_tremo() { rm -f copy.dat copy.H*; "$1"/bin/tremo copy.dck copy.lst; }

base=$(best_of 3 copy_cp)
synced=$(best_of 3 copy_cp_sync)
run=$(best_of 3 copy_tremo "$build")
bytes=$(stat -c %s raw.dat)
[ "$(stat -c %s copy.dat)" = "$bytes" ] || { echo "copy has the wrong size" >&2; exit 1; }
printf 'survey: %s bytes (%s shots x 96 channels x 2500 samples)\n' "$bytes" "$shots"
printf 'cp:                   %s s\n' "$base"
printf 'cp + sync:            %s s   (the sync costs %s s, ratio %s)\n' "$synced" \
    "$(awk -v a="$synced" -v b="$base" 'BEGIN { printf "%.3f", a - b }')" "$(ratio "$synced" "$base")"
printf 'tremo copy (synced):  %s s   ratio to cp: %s, to cp + sync: %s\n' "$run" \
    "$(ratio "$run" "$base")" "$(ratio "$run" "$synced")"
if [ -n "$old" ]; then
  before=$(best_of 3 copy_tremo "$old")
  printf 'tremo copy (before):  %s s   ratio to cp: %s\n' "$before" "$(ratio "$before" "$base")"
  printf 'synced / before: %s; synced copy to cp + sync over earlier copy to cp: %s (target <= 1.03)\n' \
      "$(ratio "$run" "$before")" \
      "$(awk -v r="$run" -v s="$synced" -v b="$before" -v c="$base" 'BEGIN { printf "%.2f", (r / s) / (b / c) }')"
fi
