#!/usr/bin/env bash
# The two convolution filters against an earlier release build, in one run:
#   "*T_FILT 10 50 1 1 31" on 9,600 traces of 1,000 samples at 2 ms (tremo,
#   *INPF -> *T_FILT -> *OUTF), and
#   qlook's batch form "f IN OUT 10 60 0 1 400" (31-tap operator) on 400
#   shots x 96 channels x 2,000 samples (163 MB), headless;
# each as a whole run of the program, once with its input and output in
# memory (tmpfs, /dev/shm: the compute without the disk's sync) and once on
# disk (BENCH_DIR, or a folder under /tmp: the whole run with its sync).
# Each figure is "time / earlier time": the two builds run in turn on the
# same input (PAIRS pairs, default 9), and the median of the pairs' ratios is
# printed with the lowest and highest, beside the median wall times; the
# wall-time ratio is the figure, the ratio of cpu (user + system) seconds
# beside it shows the work done when other jobs share the machine.  The first
# pair's outputs are compared byte for byte: the builds must write the same.
# Targets: <= 0.75 for both filters.
# Arguments: the release build directory, and the earlier release build (or
# BASELINE_BUILD); without one the figures are skipped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=$(cd "${1:-build}" && pwd)
baseline=$(baseline_build "${2:-}")
if [ -z "$baseline" ]; then
  echo "no earlier build to time against (second argument or BASELINE_BUILD): skipped"
  exit 0
fi
pairs=${PAIRS:-9}

disk=$(bench_dir)
mem=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then mem=$(mktemp -d /dev/shm/seisbench.XXXXXX); fi
trap 'rm -rf "$disk" ${mem:+"$mem"}' EXIT

# seconds COMMAND...: "wall cpu" of one run, cpu the user and system seconds
# of the command and its children (in a subshell, whose start counts alike
# for both builds).
seconds() {
  local TIMEFORMAT='%R %U %S' t
  t=$( { time { ("$@") >/dev/null 2>&1; }; } 2>&1 ) || { echo "benchmark command failed: $*" >&2; return 1; }
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<< "$t"
}

# median and spread of a list of numbers, one a line: "median min max".
spread() { sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f %.3f\n", m, v[1], v[NR] }'; }

# Each build runs in a folder of its own (new/, old/) on the same input; what
# a run wrote is removed before the next, untimed, so that both builds write
# the same names (the history file's name is in every trace header).
clean() { rm -f "$1"/out.dat "$1"/out.H* "$1"/qout.dat; }
tfilt_run() {  # tremo's *T_FILT 31 in folder $1 with the build $2
  cd "$1" && "$2"/bin/tremo t31.dck t31.lst
}
qlook_run() {  # qlook's form f in folder $1 with the build $2
  cd "$1" && QLOOK_DISPLAY=headless QLOOK_KEYS= QLOOK_SNAPSHOT= \
    "$2"/bin/qlook f ../qraw.dat qout.dat 10 60 0 1 400
}

# pair_figures JOB FOLDER OUTPUT: PAIRS runs of the new and the earlier build
# in turn; prints the median wall times of each, then the median, lowest and
# highest of the pairs' wall-time ratios and of their cpu-time ratios.
pair_figures() {
  local job=$1 dir=$2 output=$3 a b i
  local as="" bs="" rs="" cs=""
  for ((i = 0; i < pairs; i++)); do
    clean "$dir/new"
    a=$(seconds "$job" "$dir/new" "$build")
    clean "$dir/old"
    b=$(seconds "$job" "$dir/old" "$baseline")
    if [ "$i" = 0 ] && ! cmp -s "$dir/new/$output" "$dir/old/$output"; then
      echo "$job: the builds wrote different bytes" >&2
      exit 1
    fi
    as+="${a% *}"$'\n' bs+="${b% *}"$'\n'
    rs+=$(awk -v a="${a% *}" -v b="${b% *}" 'BEGIN { printf "%.6f", a / b }')$'\n'
    cs+=$(awk -v a="${a#* }" -v b="${b#* }" 'BEGIN { printf "%.6f", (b > 0 ? a / b : 0) }')$'\n'
  done
  clean "$dir/new"
  clean "$dir/old"
  printf '%s %s %s %s\n' "$(printf '%s' "$as" | spread | cut -d' ' -f1)" \
    "$(printf '%s' "$bs" | spread | cut -d' ' -f1)" "$(printf '%s' "$rs" | spread)" \
    "$(printf '%s' "$cs" | spread)"
}

# The inputs, made in each place by the new build's synth.
prepare() {
  local d=$1
  mkdir -p "$d/new" "$d/old"
  "$build"/bin/synth --out "$d/raw.dat" --shots 400 --channels 24 --samples 1000 \
      --interval 2000 --noise 200 >/dev/null
  "$build"/bin/synth --out "$d/qraw.dat" --shots 400 --channels 96 --samples 2000 \
      --noise 200 >/dev/null
  for s in new old; do
    printf '>>START\n*INPF ../raw.dat\n*T_FILT 10 50 1 1 31\n*OUTF out.dat\n>>END\n' > "$d/$s/t31.dck"
  done
}

report() {  # place name figures
  local place=$1 name=$2 a b r lo hi c clo chi
  read -r a b r lo hi c clo chi <<< "$3"
  printf '%-7s %-11s %7s s %7s s   %s (%s-%s)   %s (%s-%s)   target <= 0.75\n' \
    "$place" "$name" "$a" "$b" "$r" "$lo" "$hi" "$c" "$clo" "$chi"
}

printf 'pairs of runs: %s; earlier build: %s\n' "$pairs" "$baseline"
printf '%-7s %-11s %9s %9s   %s\n' "place" "job" "time" "earlier" \
  "time / earlier time: wall, median (lowest-highest); cpu, the same"
for place in memory disk; do
  if [ "$place" = memory ]; then d=$mem; else d=$disk; fi
  if [ -z "$d" ]; then echo "memory: no /dev/shm here, skipped"; continue; fi
  prepare "$d"
  report "$place" "*T_FILT 31" "$(pair_figures tfilt_run "$d" out.dat)"
  report "$place" "qlook f" "$(pair_figures qlook_run "$d" qout.dat)"
  rm -rf "$d/new" "$d/old" "$d/raw.dat" "$d/qraw.dat"
done
