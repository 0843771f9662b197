#!/usr/bin/env bash
# seisconv import and export of a survey of about 0.5 GB (our format) and
# 1 GB (SEG-Y, IBM float), each timed in the same run against cp of its input,
# cp of a file of its output's size, and both again followed by sync of the
# copy: seisconv syncs its result before renaming it into place (nothing
# lost), cp does not.  Where the disk is the limit, two more figures say so:
# the sync alone of a copy already made, and seisconv writing into memory
# (tmpfs, whose sync costs nothing), the conversion alone.
# Argument: the release build directory.  BENCH_RUNS: runs per figure (3).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-build}" && pwd)
work=$(bench_dir)
runs=${BENCH_RUNS:-3}
mem=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then mem=$(mktemp -d /dev/shm/seisbench.XXXXXX); fi
trap 'rm -rf "$work" ${mem:+"$mem"}' EXIT
cd "$work"

"$build"/bin/synth --out raw.dat --shots 1000 --channels 96 --samples 2500 --noise 200 >/dev/null
"$build"/bin/seisconv export raw.dat -o line.sgy >/dev/null

# Each run writes a new file (the old one removed first, on both sides).
copy_raw() { rm -f cp.dat; cp raw.dat cp.dat; }
copy_sgy() { rm -f cp.sgy; cp line.sgy cp.sgy; }
copy_raw_sync() { rm -f cp.dat; cp raw.dat cp.dat; sync cp.dat; }
copy_sgy_sync() { rm -f cp.sgy; cp line.sgy cp.sgy; sync cp.sgy; }
sync_raw() { rm -f cp.dat; cp raw.dat cp.dat; t0=$(now); sync cp.dat; t1=$(now); }
sync_sgy() { rm -f cp.sgy; cp line.sgy cp.sgy; t0=$(now); sync cp.sgy; t1=$(now); }
export_sgy() { rm -f out.sgy; "$build"/bin/seisconv export raw.dat -o out.sgy; }
import_sgy() { rm -f in.dat; "$build"/bin/seisconv import line.sgy -o in.dat; }
export_mem() { rm -f "$mem"/out.sgy; "$build"/bin/seisconv export raw.dat -o "$mem"/out.sgy; }
import_mem() { rm -f "$mem"/in.dat; "$build"/bin/seisconv import line.sgy -o "$mem"/in.dat; }

# best_sync N copy: the shortest time of the sync alone after the copy.
best_sync() {
  local best="" t
  for ((k = 0; k < $1; k++)); do
    "$2"
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  printf '%.3f\n' "$best"
}

cp_raw=$(best_of "$runs" copy_raw)
cp_sgy=$(best_of "$runs" copy_sgy)
cps_raw=$(best_of "$runs" copy_raw_sync)
cps_sgy=$(best_of "$runs" copy_sgy_sync)
sync_only_raw=$(best_sync "$runs" sync_raw)
sync_only_sgy=$(best_sync "$runs" sync_sgy)
run_export=$(best_of "$runs" export_sgy)
run_import=$(best_of "$runs" import_sgy)
rm -f cp.dat cp.sgy
mem_export="" mem_import=""
if [ -n "$mem" ]; then
  mem_export=$(best_of "$runs" export_mem)
  rm -f "$mem"/out.sgy
  mem_import=$(best_of "$runs" import_mem)
  rm -f "$mem"/in.dat
fi

raw_bytes=$(stat -c %s raw.dat)
sgy_bytes=$(stat -c %s line.sgy)
printf 'raw.dat %s bytes (96000 traces x 2500 samples), line.sgy %s bytes (IBM float)\n' \
  "$raw_bytes" "$sgy_bytes"
printf 'cp raw.dat:          %s s   cp + sync: %s s   sync alone: %s s\n' \
  "$cp_raw" "$cps_raw" "$sync_only_raw"
printf 'cp line.sgy:         %s s   cp + sync: %s s   sync alone: %s s\n' \
  "$cp_sgy" "$cps_sgy" "$sync_only_sgy"
printf 'seisconv export:     %s s%s\n' "$run_export" \
  "${mem_export:+   into memory (conversion alone): $mem_export s}"
printf 'seisconv import:     %s s%s\n' "$run_import" \
  "${mem_import:+   into memory (conversion alone): $mem_import s}"
printf 'ratio export / cp of its input:              %s (target <= 2)\n' \
  "$(ratio "$run_export" "$cp_raw")"
printf 'ratio export / cp of its output size:        %s\n' "$(ratio "$run_export" "$cp_sgy")"
printf 'ratio export / (cp + sync) of its input:     %s (target <= 2)\n' \
  "$(ratio "$run_export" "$cps_raw")"
printf 'ratio export / (cp + sync) of its output size: %s\n' "$(ratio "$run_export" "$cps_sgy")"
printf 'ratio import / cp of its input:              %s (target <= 2)\n' \
  "$(ratio "$run_import" "$cp_sgy")"
printf 'ratio import / cp of its output size:        %s\n' "$(ratio "$run_import" "$cp_raw")"
printf 'ratio import / (cp + sync) of its input:     %s (target <= 2)\n' \
  "$(ratio "$run_import" "$cps_sgy")"
printf 'ratio import / (cp + sync) of its output size: %s\n' "$(ratio "$run_import" "$cps_raw")"
