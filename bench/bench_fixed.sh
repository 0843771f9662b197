#!/usr/bin/env bash
# Fixed costs: the S-sized jobs (12,000 traces of 1,000 samples, about 27 MB)
# and where a small run's time goes.  Each job is timed
#   - as it is (best of 5, nothing left to write back before each run), and
#     as a ratio to tremo's copy of the same input;
#   - with its results in memory (tmpfs, whose sync costs nothing): the
#     difference is the sync;
#   - on one field record (or one CDP gather) in memory: start-up, deck
#     planning and thread start, the fixed part;
#   - on one thread in memory (SEIS_THREADS=1): what the threads give;
# and the reads are the time to read the input once (cat).  The work is
# what is left: in memory, less the fixed part and the reads.
# Jobs: tremo copy, *SORT, *NMOT, *NMOT *STAK, *F_FILT, *T_FILT 31, qlook f
# and kelda (no stack, 5 velocities).  Arguments: the release build
# directory, and optionally an earlier release build (or BASELINE_BUILD):
# then each job's wall time with the earlier build is measured beside it
# and the ratio of the two printed.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-build}" && pwd)
baseline=$(baseline_build "${2:-}")
work=$(bench_dir)
mem=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then mem=$(mktemp -d /dev/shm/sfxXXXXXX); fi
trap 'rm -rf "$work" ${mem:+"$mem"}' EXIT
cd "$work"
if [ -z "$mem" ]; then echo "no tmpfs (/dev/shm): the sync cannot be told apart" >&2; exit 1; fi

shots=500 channels=24 samples=1000
"$build"/bin/synth --out raw.dat --cards sort.cards --velf-cards nmot.velf --shots $shots \
    --channels $channels --samples $samples --interval 2000 --noise 200 >/dev/null
"$build"/bin/synth --out raw1.dat --shots 1 --channels $channels --samples $samples \
    --interval 2000 --noise 200 >/dev/null
sort_cards=$(cat sort.cards)
velf=$(cat nmot.velf)
# The CDP gathers (for the moveout, the stack and kelda) and their first traces.
printf '>>START\n*INPF raw.dat\n*SORT 12 19\n%s\n*OUTF gathers.dat\n>>END\n' "$sort_cards" > g.dck
"$build"/bin/tremo g.dck g.lst >/dev/null
head -c $((channels * (240 + 2 * samples))) gathers.dat > gathers1.dat

# deck NAME IN OUTDIR: the deck of job NAME reading IN, writing into OUTDIR.
deck() {
  local ops
  case $1 in
    copy) ops='' ;;
    sort) ops="*SORT 12 19
$sort_cards
" ;;
    nmot) ops="*NMOT
$velf
" ;;
    stak) ops="*NMOT
$velf
*STAK
" ;;
    ffilt) ops='*F_FILT BP 8 12 50 60
' ;;
    tfilt) ops='*T_FILT 10 50 1 1 31
' ;;
  esac
  local at=${3:+$3/}
  printf '>>START\n*INPF %s\n%s*OUTF %s%s.dat\n>>END\n' "$2" "$ops" "$at" "$1" > "$at$1.dck"
}

# run NAME IN OUTDIR: runs job NAME on IN, its results in OUTDIR.  Files on
# disk are named without their folder: tremo names a result's history after
# the result's path up to its first dot, so the folder (bench_dir's has a
# dot) would put it outside.
run() {
  local name=$1 in=$2 dir=$3
  local at=${dir:+$dir/}
  rm -f "$at$name.dat"
  case $name in
    qlook)
      QLOOK_DISPLAY=headless QLOOK_KEYS= QLOOK_SNAPSHOT= "$build"/bin/qlook f "$in" "${at}qlook.dat" \
          10 60 0 1 "$(( $(stat -c %s "$in") / (240 + 2 * samples) / channels ))" ;;
    kelda)
      { printf '%s\n%skelda.dat\n\n\n\n\n\n0\n' "$in" "$at"
        for v in $(seq 1500 400 3100); do echo "$v"; done; echo; } > "${at}kelda.ans"
      "$build"/bin/kelda < "${at}kelda.ans" ;;
    *)
      deck "$name" "$in" "$dir"
      "$build"/bin/tremo "$at$name.dck" "$at$name.lst" ;;
  esac
}
input_of() { case $1 in nmot | stak | kelda) echo gathers ;; *) echo raw ;; esac; }
job_disk() { run "$1" "$2.dat" ""; }
job_disk_base() { local build=$baseline; run "$1" "$2.dat" ""; }
job_mem() { run "$1" "$work/$2.dat" "$mem"; }
job_one() { run "$1" "$work/${2}1.dat" "$mem"; }
job_mem1() { SEIS_THREADS=1 run "$1" "$work/$2.dat" "$mem"; }
read_input() { cat "$1.dat" > /dev/null; }

export BEST_OF_SETUP=sync
printf 'S set: %d traces of %d samples, %s bytes; CDP gathers %s bytes\n' \
  $((shots * channels)) $samples "$(stat -c %s raw.dat)" "$(stat -c %s gathers.dat)"
printf '%-7s %7s %6s | %7s %7s %7s %7s | %7s %6s' job wall /copy fixed reads sync work \
  "1 thr" "1/2"
if [ -n "$baseline" ]; then printf ' | %7s %6s %6s' before /copy now/b; fi
echo
copy="" copy_base=""
for name in copy sort nmot stak ffilt tfilt qlook kelda; do
  in=$(input_of $name)
  wall=$(best_of 5 job_disk $name "$in")
  [ -n "$copy" ] || copy=$wall
  inmem=$(best_of 3 job_mem $name "$in")
  fixed=$(best_of 3 job_one $name "$in")
  one=$(best_of 3 job_mem1 $name "$in")
  reads=$(best_of 3 read_input "$in")
  before=""
  if [ -n "$baseline" ]; then
    before=$(best_of 5 job_disk_base $name "$in")
    [ -n "$copy_base" ] || copy_base=$before
  fi
  rm -f "$mem"/*.dat "$work/$name.dat"
  awk -v n=$name -v w="$wall" -v c="$copy" -v m="$inmem" -v f="$fixed" -v r="$reads" -v o="$one" \
    'BEGIN { work = m - f - r; if (work < 0) work = 0;
             printf "%-7s %7.3f %6.2f | %7.3f %7.3f %7.3f %7.3f | %7.3f %6.2f",
                    n, w, w / c, f, r, w - m, work, o, o / m }'
  if [ -n "$before" ]; then
    awk -v w="$wall" -v b="$before" -v c="$copy_base" \
      'BEGIN { printf " | %7.3f %6.2f %6.2f", b, b / c, w / b }'
  fi
  echo
done
echo "(seconds; fixed: the job on one record in memory; sync: wall less the run in memory;"
echo " work: the run in memory less fixed and reads; 1 thr: in memory on one thread;"
echo " before: the earlier build's wall time, its ratio to its own copy, and now / before)"
