#!/usr/bin/env bash
# Both cores against what the machine itself gives two processes.  For each
# job - tremo's batched loop (*F_FILT BP 8 12 50 60; *T_FILT 10 50 1 1 101),
# qlook's batch forms f and d (headless), kelda's scan (no stack) and
# seisconv import and export - one round times, one after the other:
#   T1    one run with SEIS_THREADS=1,
#   T2    one run with SEIS_THREADS=2,
#   Tpar  two independent SEIS_THREADS=1 runs started at once, until both end.
# Per round: the thread gain T1 / T2, the machine's own gain 2 T1 / Tpar
# (two runs one after the other against the same two at once), and their
# ratio Tpar / (2 T2), whose target is >= 0.93.  The figures printed are the
# medians over the rounds, with the ratio's lowest and highest.
# Inputs and outputs are on /dev/shm (tmpfs) so that the computation is seen
# rather than the disk: every program still syncs its results, but a sync on
# tmpfs costs next to nothing, and it is one wait at the end whatever the
# thread count, which would only add the same time to T1, T2 and Tpar.  Each
# run takes about 1 to 3 s on one thread.
# Where two threads lose (profiles on tmpfs): seisconv import reads its SEG-Y
# input three times, twice in one thread before any conversion (the trace
# headers when the file is measured and again in the scan, through a window
# of whole traces), about a quarter of its one-thread time; kelda's reading
# and writing, one thread beside the work, are about half of its time; tremo's
# batched loop takes about 10 % more processor time on two threads than on one
# (every trace copied once more between the stages, the barriers).  The
# figures need a machine with both cores free: with other work on them a
# thread held up at a barrier holds up the others, which two processes do
# not feel.
# Arguments: the release build directory.  BENCH_ROUNDS: rounds per job (5).
# BASELINE_BUILD: another release build, whose figures are printed beside.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-build}" && pwd)
baseline=$(baseline_build)
rounds=${BENCH_ROUNDS:-5}
root=/dev/shm
[ -d "$root" ] && [ -w "$root" ] || root=${TMPDIR:-/tmp}
work=$(mktemp -d "$root/seiscores.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir a b

# Inputs: raw field records for tremo (96,000 traces of 1,000 samples) and
# qlook d (3,840), CDP gathers for kelda (200 x 48), our file for qlook f and
# seisconv export (72,000 traces of 2,500 samples), a SEG-Y file for import
# (48,000 traces of 2,500 samples, IBM float).
"$build"/bin/synth --out raw.dat --shots 400 --channels 240 --samples 1000 --interval 2000 \
    --noise 200 >/dev/null
"$build"/bin/synth --out dec.dat --shots 40 --channels 96 --samples 1000 --interval 2000 \
    --noise 200 >/dev/null
"$build"/bin/kelda_gathers gathers.dat 200 48 1000 2000
"$build"/bin/synth --out conv.dat --shots 300 --channels 240 --samples 2500 --noise 200 >/dev/null
"$build"/bin/synth --out sgy.dat --shots 200 --channels 240 --samples 2500 --noise 200 >/dev/null
"$build"/bin/seisconv export sgy.dat -o conv.sgy >/dev/null
rm sgy.dat
kelda_answers=$'../gathers.dat\nscan.dat\n\n\n\n\n\n\n'
for v in $(seq 1500 100 3400); do kelda_answers+="$v"$'\n'; done
for d in a b; do
  printf '>>START\n*INPF ../raw.dat\n*F_FILT BP 8 12 50 60\n*OUTF ffilt.dat\n>>END\n' > $d/ffilt.dck
  printf '>>START\n*INPF ../raw.dat\n*T_FILT 10 50 1 1 101\n*OUTF tfilt.dat\n>>END\n' > $d/tfilt.dck
done

# job NAME BIN: one run of the job in the current folder (a or b) with the
# programs of BIN; its outputs stay in that folder.
job() {
  local bin=$2
  case $1 in
    ffilt) "$bin"/tremo ffilt.dck ffilt.lst ;;
    tfilt) "$bin"/tremo tfilt.dck tfilt.lst ;;
    qlook_f) QLOOK_DISPLAY=headless QLOOK_KEYS= QLOOK_SNAPSHOT= \
        "$bin"/qlook f ../conv.dat qf.dat 10 60 0 1 300 ;;
    qlook_d) QLOOK_DISPLAY=headless QLOOK_KEYS= QLOOK_SNAPSHOT= \
        "$bin"/qlook d ../dec.dat qd.dat 1 0 50 0 1900 1 40 ;;
    kelda) printf '%s' "$kelda_answers" | "$bin"/kelda ;;
    import) "$bin"/seisconv import ../conv.sgy -o in.dat ;;
    export) "$bin"/seisconv export ../conv.dat -o out.sgy ;;
  esac >/dev/null 2>&1 </dev/null
}

outputs="ffilt.dat tfilt.dat qf.dat qd.dat scan.dat in.dat out.sgy"
# clean: the outputs of every run so far removed (tmpfs holds them in memory).
clean() { for f in $outputs; do rm -f a/$f b/$f; done; }

# run_in DIR THREADS NAME BIN: the job in DIR with SEIS_THREADS=THREADS; a
# failure stops the benchmark.
run_in() {
  (cd "$1" && SEIS_THREADS=$2 job "$3" "$4") || { echo "$3 failed in $1 ($4)" >&2; exit 1; }
}

# round NAME BIN: prints T1 T2 Tpar of one round.
round() {
  local t0 t1 t2 t3 pa pb
  sync
  t0=$(now); run_in a 1 "$1" "$2"; t1=$(now)
  run_in b 2 "$1" "$2"; t2=$(now)
  run_in a 1 "$1" "$2" & pa=$!
  run_in b 1 "$1" "$2" & pb=$!
  wait "$pa" || exit 1
  wait "$pb" || exit 1
  t3=$(now)
  clean
  awk -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" 'BEGIN { printf "%.4f %.4f %.4f\n", b - a, c - b, d - c }'
}

# figures NAME BIN: the rounds of one job, then one line of medians.
figures() {
  local k
  for ((k = 0; k < rounds; k++)); do round "$1" "$2"; done | awk -v name="$1" '
    function median(v, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { n++; t1[n] = $1; t2[n] = $2; tp[n] = $3; g[n] = $1 / $2; m[n] = 2 * $1 / $3; r[n] = $3 / (2 * $2)
      lo = (n == 1 || r[n] < lo) ? r[n] : lo; hi = (n == 1 || r[n] > hi) ? r[n] : hi }
    END { printf "%-8s %6.2f %6.2f %6.2f   %5.2f %5.2f   %5.2f  (%.2f-%.2f)\n", name, median(t1, n),
            median(t2, n), median(tp, n), median(g, n), median(m, n), median(r, n), lo, hi }'
}

# Check that the two thread counts write the same bytes before timing.
for j in ffilt tfilt qlook_f qlook_d kelda import export; do
  run_in a 1 $j "$build"/bin
  run_in b 2 $j "$build"/bin
  for f in $outputs; do
    [ ! -e a/$f ] || cmp -s a/$f b/$f || { echo "$j: $f differs between 1 and 2 threads" >&2; exit 1; }
  done
  clean
done

printf 'inputs: tremo 96,000 traces x 1,000 samples; qlook f 72,000 x 2,500, d 3,840 x 1,000;\n'
printf 'kelda 20 velocities x 200 CDPs x 48 traces x 1,000 samples; seisconv import 48,000 x 2,500\n'
printf '(SEG-Y, IBM float), export 72,000 x 2,500\n'
printf 'medians of %s rounds; gain = T1 / T2, machine = 2 T1 / Tpar, ratio = gain / machine\n' "$rounds"
for bin in "$build"${baseline:+ "$baseline"}; do
  echo "== $bin"
  printf '%-8s %6s %6s %6s   %5s %5s   %5s  (ratio lowest-highest; target >= 0.93)\n' \
      job T1 T2 Tpar gain machine ratio
  for j in ffilt tfilt qlook_f qlook_d kelda import export; do figures $j "$bin"/bin; done
done
