#!/usr/bin/env bash
# seisconv import and export of a survey of about 0.5 GB (our format) and
# 1 GB (SEG-Y, IBM float), each timed against cp of the same input bytes in
# the same run, and against cp followed by sync of the copy: seisconv syncs
# its result before renaming it into place (nothing lost), cp does not.
# Argument: the release build directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-build}" && pwd)
work=$(bench_dir)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$build"/bin/synth --out raw.dat --shots 1000 --channels 96 --samples 2500 --noise 200 >/dev/null
"$build"/bin/seisconv export raw.dat -o line.sgy >/dev/null

# Each run writes a new file (the old one removed first, on both sides).
copy_raw() { rm -f cp.dat; cp raw.dat cp.dat; }
copy_sgy() { rm -f cp.sgy; cp line.sgy cp.sgy; }
copy_raw_sync() { rm -f cp.dat; cp raw.dat cp.dat; sync cp.dat; }
copy_sgy_sync() { rm -f cp.sgy; cp line.sgy cp.sgy; sync cp.sgy; }
export_sgy() { rm -f out.sgy; "$build"/bin/seisconv export raw.dat -o out.sgy; }
import_sgy() { rm -f in.dat; "$build"/bin/seisconv import line.sgy -o in.dat; }

base_export=$(best_of 3 copy_raw)
sync_export=$(best_of 3 copy_raw_sync)
run_export=$(best_of 3 export_sgy)
base_import=$(best_of 3 copy_sgy)
sync_import=$(best_of 3 copy_sgy_sync)
run_import=$(best_of 3 import_sgy)
printf 'export: %s bytes in, %s bytes out (96000 traces x 2500 samples)\n' "$(stat -c %s raw.dat)" "$(stat -c %s out.sgy)"
printf 'cp raw.dat:        %s s\n' "$base_export"
printf 'seisconv export:   %s s\n' "$run_export"
printf 'cp + sync:         %s s\n' "$sync_export"
printf 'ratio export / cp: %s (target <= 2)\n' "$(ratio "$run_export" "$base_export")"
printf 'ratio export / (cp + sync): %s\n' "$(ratio "$run_export" "$sync_export")"
printf 'import: %s bytes in, %s bytes out\n' "$(stat -c %s line.sgy)" "$(stat -c %s in.dat)"
printf 'cp line.sgy:       %s s\n' "$base_import"
printf 'seisconv import:   %s s\n' "$run_import"
printf 'cp + sync:         %s s\n' "$sync_import"
printf 'ratio import / cp: %s (target <= 2)\n' "$(ratio "$run_import" "$base_import")"
printf 'ratio import / (cp + sync): %s\n' "$(ratio "$run_import" "$sync_import")"
