#!/usr/bin/env bash
# tremo's "*INPF" -> "*OUTF" copy of a raw survey of about 1 GB, timed against
# cp of the same file and against a read-then-write "dd bs=1M" of it (the
# floor for a program that must pass every byte through its own memory) in
# the same run.  Then the same copy of a 27 MB and a 264 MB survey, in nine
# pairs of runs, against
# the synced floor: "dd conv=fsync" of the data, a small file written and
# synced for the history, and the folder synced, as tremo syncs its output,
# its history and their folder.  Argument: the release build directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-build}" && pwd)
work=$(bench_dir)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$build"/bin/synth --out raw.dat --shots 2000 --channels 96 --samples 2500 --noise 200 >/dev/null
printf '>>START\n*INPF raw.dat\n*OUTF copy.dat\n>>END\n' > copy.dck

# Each run writes a new file (the old one removed first, on both sides): a copy
# over an existing 1 GB file also pays for freeing its pages.  tremo puts its
# output in place only once it is on the disk (fsync): "dd conv=fsync" is the
# floor for that, beside the plain dd that leaves its file in memory.  Every
# timed run starts with nothing left to write back from the one before.
copy_cp() { rm -f cp.dat; cp raw.dat cp.dat; }
copy_dd() { rm -f dd.dat; dd if=raw.dat of=dd.dat bs=1M status=none; }
copy_dd_sync() { rm -f dd.dat; dd if=raw.dat of=dd.dat bs=1M conv=fsync status=none; }
copy_tremo() { rm -f copy.dat; "$build"/bin/tremo copy.dck copy.lst; }

export BEST_OF_SETUP=sync
base=$(best_of 5 copy_cp)
dd_time=$(best_of 5 copy_dd)
dd_sync_time=$(best_of 5 copy_dd_sync)
rm -f dd.dat cp.dat
run=$(best_of 5 copy_tremo)
bytes=$(stat -c %s raw.dat)
[ "$(stat -c %s copy.dat)" = "$bytes" ] || { echo "copy has the wrong size" >&2; exit 1; }
printf 'survey: %s bytes (2000 shots x 96 channels x 2500 samples)\n' "$bytes"
printf 'cp:            %s s\n' "$base"
printf 'dd bs=1M:      %s s\n' "$dd_time"
printf 'dd bs=1M conv=fsync: %s s\n' "$dd_sync_time"
printf 'tremo copy:    %s s\n' "$run"
printf 'ratio tremo / cp: %s (target <= 1.2)\n' "$(ratio "$run" "$base")"
printf 'ratio tremo / dd: %s (target <= 1.1)\n' "$(ratio "$run" "$dd_time")"
printf 'ratio tremo / dd conv=fsync: %s\n' "$(ratio "$run" "$dd_sync_time")"

# The synced copy on two sizes.
floor_sync() {
  rm -f dd.dat dd.hst
  dd if="$1" of=dd.dat bs=1M conv=fsync status=none
  echo history > dd.hst
  sync dd.hst .
}
for size in "500 24 1000" "1228 96 1000"; do
  set -- $size
  "$build"/bin/synth --out s.dat --shots "$1" --channels "$2" --samples "$3" --noise 200 >/dev/null
  printf '>>START\n*INPF s.dat\n*OUTF sc.dat\n>>END\n' > sc.dck
  copy_s() { rm -f sc.dat sc.H*; "$build"/bin/tremo sc.dck sc.lst; }
  floor_s() { floor_sync s.dat; }
  # Median of nine pairs run in turn (floor, tremo), each after a sync: the
  # two see the same state of the disk and the machine.
  ratios=() fs=() ts=()
  for ((i = 0; i < 9; i++)); do
    f=$(best_of 1 floor_s)
    t=$(best_of 1 copy_s)
    fs+=("$f") ts+=("$t") ratios+=("$(awk -v a="$t" -v b="$f" 'BEGIN { printf "%.4f", a / b }')")
  done
  median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  rm -f sc.dat dd.dat dd.hst
  printf 'copy of %s bytes: tremo %s s, dd conv=fsync + history + folder sync %s s (medians): ratio %.2f, median of 9 pairs (%.2f-%.2f) (target <= 1.1)\n' \
    "$(stat -c %s s.dat)" "$(median "${ts[@]}")" "$(median "${fs[@]}")" "$(median "${ratios[@]}")" \
    "$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)" "$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)"
done
