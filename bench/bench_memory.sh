#!/usr/bin/env bash
# Flat memory: the peak anonymous memory (RssAnon) and the peak of mapped
# file pages (RssFile) of seisconv import and export, tremo's copy and
# *SORT and kelda on inputs of about 1 GB and 4 GB, each against its limit:
# 64 MiB plus the program's per-trace buffer times the traces, for both
# figures.  The per-trace buffers:
#   seisconv import  72 bytes: the index of the traces chosen (56) and the
#                    order of the records (16, when the file's order is
#                    another)
#   seisconv export  none
#   tremo copy       none
#   tremo *SORT      64 bytes: the sort table (18), the scan of the input
#                    (12), the order of the reads (8) and the sort's work
#                    arrays (16)
#   kelda            8 bytes: where each CDP starts (one a CDP at most)
#   seisconv import  400 bytes on a SEG-2 line: each file's trace table (its
#   of SEG-2         headers parsed once, about 250, and the allocator's
#                    share) besides the 72 above; the samples are read trace
#                    by trace, no file is held whole
# The figures are sampled from /proc/PID/status every 20 ms.  Import runs
# twice: on a SEG-Y file in field-record order, and on the CDP-sorted
# survey written as SEG-Y, whose traces it puts back into field-record
# order.  The files are made here (synth, then seisconv export as 16-bit
# SEG-Y) and removed at the end: about 20 GB of disk at the peak.
# Then import of a SEG-2 line (one file per record, 96 channels of 1000
# 32-bit samples: 1 GB, or 110 MB with "small") made by seg2_line.py.
# Arguments: the release build directory; "small" runs on 64 MB and 256 MB
# instead (a few seconds, to try the bench itself).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
mode=${2:-full}
work=$(bench_dir)
trap 'rm -rf "$work"' EXIT
cd "$work"

# peak_memory command...: runs the command (standard input from $PEAK_IN),
# prints "RssAnon-peak RssFile-peak exit-status", the peaks in kB.
peak_memory() {
  "$@" <"${PEAK_IN:-/dev/null}" >run.out 2>&1 &
  local pid=$! anon=0 file=0 key value unit live=1
  while [ "$live" = 1 ]; do
    live=0
    {
      while read -r key value unit; do
        case $key in
          State:) [ "$value" != Z ] && live=1 ;;
          RssAnon:) [ "$value" -gt "$anon" ] && anon=$value ;;
          RssFile:) [ "$value" -gt "$file" ] && file=$value ;;
        esac
      done </proc/$pid/status
    } 2>/dev/null || true
    if [ "$live" = 1 ]; then sleep 0.02; fi
  done
  local status=0
  wait "$pid" || status=$?
  echo "$anon $file $status"
}

failures=0
# measure NAME PER_TRACE TRACES command...: one line of figures and verdict.
measure() {
  local name=$1 per_trace=$2 traces=$3
  shift 3
  local anon file status limit verdict
  read -r anon file status < <(peak_memory "$@")
  if [ "$status" != 0 ]; then
    echo "$name failed (status $status):" >&2
    cat run.out >&2
    exit 1
  fi
  # kB: 64 MiB plus the per-trace buffer.
  limit=$(( 65536 + (per_trace * traces + 1023) / 1024 ))
  verdict=PASS
  if [ "$anon" -gt "$limit" ] || [ "$file" -gt "$limit" ]; then
    verdict=FAIL
    failures=$((failures + 1))
  fi
  printf '  %-32s RssAnon %8.1f MiB  RssFile %8.1f MiB  limit %7.1f MiB (64 + %2d B x %d traces)  %s\n' \
    "$name" "$(awk -v k="$anon" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$file" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$limit" 'BEGIN { print k / 1024 }')" "$per_trace" "$traces" "$verdict"
}

# survey LABEL SHOTS CHANNELS: the five programs on a survey of 1000-sample traces.
survey() {
  local label=$1 shots=$2 channels=$3
  "$build"/bin/synth --out raw.dat --cards raw.cards --shots "$shots" --channels "$channels" \
    --samples 1000 --spacing 12.5 --noise 100 >/dev/null
  local traces=$((shots * channels))
  printf '%s: %d traces of 1000 samples, raw.dat %s bytes\n' "$label" "$traces" \
    "$(stat -c %s raw.dat)"
  printf '>>START\n*INPF raw.dat\n*OUTF copy.dat\n>>END\n' >copy.dck
  { printf '>>START\n*INPF raw.dat\n*SORT\n'; cat raw.cards; printf '*OUTF sort.dat\n>>END\n'; } >sort.dck

  measure "seisconv export" 0 "$traces" \
    "$build"/bin/seisconv export raw.dat -o line.sgy --format int16
  measure "seisconv import" 72 "$traces" "$build"/bin/seisconv import line.sgy -o in.dat
  rm -f in.dat line.sgy
  measure "tremo copy" 0 "$traces" "$build"/bin/tremo copy.dck copy.lst
  rm -f copy.dat
  measure "tremo *SORT" 64 "$traces" "$build"/bin/tremo sort.dck sort.lst
  rm -f raw.dat
  # kelda over every CDP of the sorted survey at one velocity, no stack.
  printf 'sort.dat\nscan.dat\n\n\n\n\n\n0\n2500\n\n' >kelda.ans
  PEAK_IN=kelda.ans measure "kelda" 8 "$traces" "$build"/bin/kelda
  rm -f scan.dat
  # The sorted survey back into field-record order.
  "$build"/bin/seisconv export sort.dat -o sorted.sgy --format int16 >/dev/null
  rm -f sort.dat
  measure "seisconv import (reordered)" 72 "$traces" \
    "$build"/bin/seisconv import sorted.sgy -o in.dat
  grep -q "field records put in increasing order" run.out ||
    { echo "the sorted survey was not reordered" >&2; exit 1; }
  rm -f in.dat sorted.sgy
}

# seg2_line FILES: import of a SEG-2 line of FILES records of 96 traces.
seg2_line() {
  mkdir -p seg2
  python3 "$here/seg2_line.py" seg2 "$1" 96 1000
  printf 'SEG-2 line: %d files, %d traces of 1000 samples, %s bytes\n' "$1" $(($1 * 96)) \
    "$(du -cb seg2/*.sg2 | tail -1 | cut -f1)"
  measure "seisconv import" 400 $(($1 * 96)) "$build"/bin/seisconv import seg2/*.sg2 -o in.dat
  rm -rf seg2 in.dat
}

if [ "$mode" = small ]; then
  survey "64 MB" 300 96
  survey "256 MB" 1200 96
  seg2_line 300
else
  survey "1 GB" 4800 96
  survey "4 GB" 9600 192
  seg2_line 2700
fi
if [ "$failures" -gt 0 ]; then
  echo "memory: $failures figures above their limit ($SECONDS s)"
else
  echo "memory: every figure within its limit ($SECONDS s)"
fi
