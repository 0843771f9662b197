#!/usr/bin/env bash
# Several lines at once: four synthetic lines go through import, sort, stack
# and export, once one after another and once with GNU parallel -j 2 in one
# folder; every result of the parallel run must equal the serial run's byte
# for byte, and nothing else may be left beside them.
# Argument: the folder of the built programs.  Exit 77 (skipped) without GNU
# parallel.
set -euo pipefail
bin=$(cd "$1" && pwd)
command -v parallel >/dev/null || { echo "GNU parallel is not installed"; exit 77; }
work=$(mktemp -d /tmp/seislines.XXXXXX)
trap 'rm -rf "$work"' EXIT

# make_input LINE: the line's SEG-Y file, its sort cards and velocities.
make_input() {
  local n=$1
  "$bin"/synth --out raw$n.dat --cards line$n.cards --velf-cards line$n.velf \
      --shots 6 --channels 12 --samples 500 --interval 4000 --noise 200 --seed $n >/dev/null
  "$bin"/seisconv export raw$n.dat -o line$n.sgy >/dev/null
  rm -f raw$n.dat raw$n.H00
}

# process LINE: import, sort and stack (tremo), export.
process() {
  local n=$1
  "$bin"/seisconv import line$n.sgy -o line$n.dat >/dev/null
  {
    echo ">>START"
    echo "*INPF  line$n.dat"
    echo "*SORT  12 19"
    cat line$n.cards
    echo "*NMOT"
    cat line$n.velf
    echo "*STAK"
    echo "*OUTF  stack$n.dat"
    echo ">>END"
  } > line$n.dck
  "$bin"/tremo line$n.dck line$n.lst >/dev/null
  "$bin"/seisconv export stack$n.dat -o stack$n.sgy >/dev/null
}
export -f process
export bin

for mode in serial parallel; do
  mkdir -p "$work/$mode"
  cd "$work/$mode"
  for n in 1 2 3 4; do make_input $n; done
  if [ $mode = serial ]; then
    for n in 1 2 3 4; do process $n; done
  else
    parallel -j 2 --halt now,fail=1 process ::: 1 2 3 4
  fi
done

status=0
cd "$work"
for f in $(cd serial && ls -A); do
  case $f in *.lst) continue ;; esac  # listings carry the time of the run
  if ! cmp -s "serial/$f" "parallel/$f"; then
    echo "differs: $f"; status=1
  fi
done
if [ "$(cd serial && ls -A)" != "$(cd parallel && ls -A)" ]; then
  echo "the two runs left different files:"
  diff <(cd serial && ls -A) <(cd parallel && ls -A) || true
  status=1
fi
count=$(ls serial | grep -c '^stack[1-4]\.sgy$')
[ "$count" = 4 ] || { echo "only $count exported stacks"; status=1; }
[ $status = 0 ] && echo "4 lines, serial and parallel -j 2: every result byte-identical"
exit $status
