#!/usr/bin/env bash
# Soak: many runs of a mixed flow (import, sort and stack, filter, export,
# kelda, qlook's batch filter), each left alone or stopped at a random moment
# by SIGTERM or SIGKILL, or given a full disk at a random byte (the fault
# library of the test build).  Then:
#   - every result on the disk is absent or byte-identical to a clean run's;
#   - after one more clean run of every step nothing else is left: no
#     temporary, scratch file, reserved name or extra history;
#   - the machine's open files and used memory did not grow.
# Usage: bench/soak.sh BUILD_DIR [RUNS [SEED]]   (RUNS 200 by default; the
# CTest label "soak" runs a short mode of 24).  Needs no root.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
runs=${2:-200}
seed=${3:-25}
bin=$build/bin
faultlib=$(find "$build" -name 'libseis_faultinject.so' -print -quit 2>/dev/null || true)
work=$(mktemp -d /tmp/seissoak.XXXXXX)
trap 'rm -rf "$work"' EXIT
RANDOM=$seed
export QLOOK_DISPLAY=headless QLOOK_KEYS=Esc QLOOK_PRINT_PNG=

open_files() { awk '{ print $1 }' /proc/sys/fs/file-nr; }
used_kib() { awk '/^MemTotal/ { t = $2 } /^MemAvailable/ { a = $2 } END { print t - a }' /proc/meminfo; }

setup() {
  cd "$1"
  "$bin"/synth --out raw.dat --cards line.cards --velf-cards line.velf --shots 8 \
      --channels 12 --samples 500 --interval 4000 --noise 200 --seed 3 >/dev/null
  "$bin"/seisconv export raw.dat -o line.sgy >/dev/null
  { echo ">>START"; echo "*INPF  line.dat"; echo "*SORT  12 19"; cat line.cards
    echo "*NMOT"; cat line.velf; echo "*OUTF  gathers.dat"; echo "*STAK"
    echo "*OUTF  stack.dat"; echo ">>END"; } > stack.dck
  printf '>>START\n*INPF  line.dat\n*F_FILT LC 0 8\n*OUTF  filt.dat\n>>END\n' > filt.dck
}

# step N: the command of step N (run in the current folder).
steps=(import stack filter export kelda qlook)
step() {
  case $1 in
    import) "$bin"/seisconv import line.sgy -o line.dat ;;
    stack) "$bin"/tremo stack.dck stack.lst ;;
    filter) "$bin"/tremo filt.dck filt.lst ;;
    export) "$bin"/seisconv export stack.dat -o stack.sgy ;;
    kelda) printf 'gathers.dat\nscan.dat\n\n\n\n\n\n\n2000\n\n' | "$bin"/kelda ;;
    qlook) "$bin"/qlook f line.dat qfilt.dat 10 60 0 1 4 ;;
  esac
}
results=(line.dat gathers.dat gathers.H00 stack.dat stack.H00 filt.dat filt.H00
         stack.sgy scan.dat qfilt.dat)

# The clean reference.
mkdir -p "$work/clean" "$work/soak"
(setup "$work/clean" && for s in "${steps[@]}"; do step $s >/dev/null 2>&1 || exit 1; done) ||
  { echo "soak: the clean run failed"; exit 1; }
(setup "$work/soak") || exit 1
cd "$work/soak"
for s in import stack; do step $s >/dev/null 2>&1; done  # inputs for the later steps

files_before=$(open_files)
mem_before=$(used_kib)
declare -A outcome
bad=0
for ((i = 1; i <= runs; i++)); do
  s=${steps[$((RANDOM % ${#steps[@]}))]}
  how=$((RANDOM % 4))                 # 0 clean, 1 SIGTERM, 2 SIGKILL, 3 full disk
  [ $how = 3 ] && [ -z "$faultlib" ] && how=0
  delay=$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", r / 32767 * 0.4 }')
  case $how in
    0) step $s >/dev/null 2>&1; rc=$? ;;
    1|2)
      step $s >/dev/null 2>&1 & pid=$!
      sleep "$delay"
      sig=$([ $how = 1 ] && echo TERM || echo KILL)
      # the step's own processes: the job and its children
      pkill -$sig -P $pid 2>/dev/null; kill -$sig $pid 2>/dev/null
      wait $pid 2>/dev/null; rc=$? ;;
    3)
      LD_PRELOAD=$faultlib ASAN_OPTIONS=verify_asan_link_order=0 SEIS_NAMED_TEMPORARIES=1 \
        FAULT_PATH=. FAULT_OP=write FAULT_ERRNO=ENOSPC FAULT_AFTER=$((RANDOM * 8)) \
        step $s >/dev/null 2>&1; rc=$? ;;
  esac
  outcome[$how]=$((${outcome[$how]:-0} + 1))
  for f in "${results[@]}"; do
    if [ -e "$f" ] && ! cmp -s "$f" "$work/clean/$f"; then
      echo "soak: run $i ($s, way $how, status $rc): $f differs from the clean run's"; bad=1
    fi
  done
  [ $bad = 0 ] || break
done

# One more clean run of every step, then nothing but the results may stand.
for s in "${steps[@]}"; do step $s >/dev/null 2>&1 || { echo "soak: clean $s failed"; bad=1; }; done
left=$(ls -A | grep -v -x -F -f <(printf '%s\n' "${results[@]}" raw.dat raw.H00 line.sgy line.cards \
        line.velf stack.dck filt.dck stack.lst filt.lst) || true)
if [ -n "$left" ]; then echo "soak: left behind:"; echo "$left"; bad=1; fi
for f in "${results[@]}"; do
  cmp -s "$f" "$work/clean/$f" || { echo "soak: $f is not the clean run's"; bad=1; }
done
sleep 1
files_after=$(open_files)
mem_after=$(used_kib)
grow_files=$((files_after - files_before))
grow_mem=$(((mem_after - mem_before) / 1024))
# Other programs on the machine move both a little: allow some slack.
[ $grow_files -le 64 ] || { echo "soak: open files grew by $grow_files"; bad=1; }
[ $grow_mem -le 256 ] || { echo "soak: used memory grew by $grow_mem MiB"; bad=1; }
echo "soak: $runs runs (clean ${outcome[0]:-0}, SIGTERM ${outcome[1]:-0}, SIGKILL ${outcome[2]:-0}," \
     "full disk ${outcome[3]:-0}); results lost or wrong: $([ $bad = 0 ] && echo 0 || echo some);" \
     "left behind: $([ -z "$left" ] && echo nothing || echo some);" \
     "open files $files_before -> $files_after, used memory ${grow_mem} MiB more"
exit $bad
