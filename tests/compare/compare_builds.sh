#!/usr/bin/env bash
# Runs one fixed, broad set of tremo decks, qlook batch forms and kelda answer
# files with the programs of two builds, and compares everything they leave:
# every file written (byte for byte; in text files only the clock lines
# differ and are masked), every exit status and everything printed.
#
#   tests/compare/compare_builds.sh OLD_BUILD NEW_BUILD [WORK_DIR]
#
# OLD_BUILD and NEW_BUILD are build folders holding bin/.  The inputs are made
# once, by OLD_BUILD's synth, so both builds read the same bytes.  Prints one
# line per case and "N cases, N differ"; exit status 0 only when nothing
# differs.  THREADS (a list, default "1 2") runs the new build once per
# thread count (SEIS_THREADS), each compared with the old build.
set -u
here=$(cd "$(dirname "$0")" && pwd)
old=$(cd "$1/bin" && pwd) || exit 2
new=$(cd "$2/bin" && pwd) || exit 2
work=${3:-$(mktemp -d /tmp/compare-XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
threads=${THREADS:-1 2}

inputs=$work/inputs
rm -rf "$inputs"
mkdir -p "$inputs"
(
  cd "$inputs" || exit 1
  "$old/synth" --out survey.dat --cards survey.cards --velf-cards survey.velf \
      --se-cards survey.se --shots 12 --channels 12 --samples 500 --interval 2000 \
      --noise 300 --seed 7 --velocity 0:1500,1000:2500 --events 200:8000,500:6000,800:5000 \
      --source-statics random:1 --receiver-statics random:1 >/dev/null || exit 1
  # CDP gathers for qlook and kelda, made by the old build's tremo.
  sed -e '/^@SORT_CARDS@$/{r survey.cards' -e 'd}' -e '/^@VELF_CARDS@$/d' \
      -e '/^\*NMOT$/d' -e '/^\*STAK$/,$d' "$here/decks/stack.dck" > g.dck
  echo '>>END' >> g.dck
  "$old/tremo" g.dck g.lst >/dev/null || exit 1
  rm -f g.dck g.lst gathers.H*
  # The same survey recorded 36 ms late, as CDP gathers, for kelda's --delay.
  "$old/synth" --out late.dat --cards late.cards --shots 12 --channels 12 --samples 500 \
      --interval 2000 --noise 300 --seed 7 --velocity 0:1500,1000:2500 \
      --events 200:8000,500:6000,800:5000 --delay 36 >/dev/null || exit 1
  sed -e '/^@SORT_CARDS@$/{r late.cards' -e 'd}' -e '/^@VELF_CARDS@$/d' \
      -e '/^\*NMOT$/d' -e '/^\*STAK$/,$d' -e 's/survey\.dat/late.dat/' \
      -e 's/gathers\.dat/late_gathers.dat/' "$here/decks/stack.dck" > g.dck
  echo '>>END' >> g.dck
  "$old/tremo" g.dck g.lst >/dev/null || exit 1
  rm -f g.dck g.lst late_gathers.H* late.dat late.cards
  # Gathers of 120 traces, more than kelda moves out in one batch.
  "$old/kelda_gathers" big_gathers.dat 6 120 600 2000 || exit 1
  # Foreign files for seisconv's imports, written by the old build's seisconv.
  "$old/seisconv" export survey.dat -o survey.sgy >/dev/null || exit 1
  "$old/seisconv" export survey.dat -o survey_le.sgy --format ieee --endian little >/dev/null || exit 1
  "$old/seisconv" export gathers.dat -o gathers.sgy --format ieee >/dev/null || exit 1
  "$old/seisconv" export survey.dat -o survey.su >/dev/null || exit 1
  # A survey of several of tremo's trace batches (decks big_*.dck), its CDP
  # gathers, and the gathers with one trace (# 2000) that has no horizontal
  # multiplier: a run error in the middle of a batch.
  "$old/synth" --out bigsurvey.dat --cards bigsurvey.cards --velf-cards bigsurvey.velf \
      --se-cards bigsurvey.se --shots 64 --channels 48 --samples 1000 --interval 2000 \
      --noise 300 --seed 11 --velocity 0:1500,2000:3000 --events 300:8000,900:6000,1500:5000 \
      --source-statics random:1 --receiver-statics random:1 >/dev/null || exit 1
  { printf '>>START\n*INPF bigsurvey.dat\n*SORT 12 19\n'; cat bigsurvey.cards
    printf '*OUTF biggathers.dat\n>>END\n'; } > g.dck
  "$old/tremo" g.dck g.lst >/dev/null || exit 1
  rm -f g.dck g.lst biggathers.H*
  python3 - <<'PY' || exit 1
import struct
data = bytearray(open("biggathers.dat", "rb").read())
size = 240 + 2 * 1000
at = 1999 * size + 2 * 34  # word# 35 of trace 2000
data[at:at + 2] = struct.pack("<h", 0)
open("bigbad.dat", "wb").write(data)
PY
  # Enough traces for several batches of seisconv's reading and writing.
  "$old/synth" --out big.dat --shots 200 --channels 100 --samples 100 --noise 300 --seed 3 \
      >/dev/null || exit 1
  "$old/seisconv" export big.dat -o big.sgy >/dev/null || exit 1
  # A survey of several batches of a sort's reads (decks named wide_*).
  "$old/synth" --out wide.dat --cards wide.cards --shots 150 --channels 48 --samples 1000 \
      --noise 300 --seed 5 >/dev/null || exit 1
) || { echo "cannot make the inputs"; exit 2; }

# Runs every case with the programs in $1 into folder $2.
run_cases() {
  local bin=$1 out=$2 env_threads=$3
  rm -rf "$out"
  mkdir -p "$out"
  local deck name d
  for deck in "$here"/decks/*.dck; do
    name=$(basename "$deck" .dck)
    d=$out/tremo-$name
    mkdir -p "$d"
    local s=survey
    case $name in
      big_*) s=bigsurvey; cp "$inputs/biggathers.dat" "$inputs/bigbad.dat" "$d/" ;;
      wide_*) s=wide ;;
    esac
    cp "$inputs/$s.dat" "$d/survey.dat"
    sed -e "/^@SORT_CARDS@\$/{r $inputs/$s.cards" -e 'd}' \
        -e "/^@VELF_CARDS@\$/{r $inputs/$s.velf" -e 'd}' \
        -e "/^@SE_CARDS@\$/{r $inputs/$s.se" -e 'd}' "$deck" > "$d/run.dck"
    (cd "$d" && SEIS_THREADS=$env_threads timeout 300 "$bin/tremo" run.dck run.lst xxdebug.txt \
        > screen.txt 2>&1; echo "exit $?" >> screen.txt)
  done
  # qlook batch forms: name, then the arguments.
  local forms=(
    "filter|f gathers.dat f.dat 10 60 0 201 234"
    "filter_notch|f gathers.dat fn.dat 8 70 1 205 209"
    "decon|d gathers.dat d.dat 5 1 60 0 500 201 234"
    "spectrum|s gathers.dat 210 1 0 800"
    "spectrum_file|s gathers.dat s.out 212 1 100 600"
    "response|x 500 10 60 1 51"
    "compare|c gathers.dat gathers.dat 210"
    "static_edit|e gathers.dat e.dat"
    "bad_form|f gathers.dat bad.dat 60 10 0 201 234"
  )
  local f
  for f in "${forms[@]}"; do
    name=${f%%|*}
    d=$out/qlook-$name
    mkdir -p "$d"
    cp "$inputs/gathers.dat" "$d/"
    # shellcheck disable=SC2086
    (cd "$d" && QLOOK_DISPLAY=headless QLOOK_KEYS="Esc Esc Esc" QLOOK_SNAPSHOT=snap \
        QLOOK_PRINTER=print.prn SEIS_THREADS=$env_threads timeout 120 "$bin/qlook" ${f#*|} \
        > screen.txt 2>&1; echo "exit $?" >> screen.txt)
  done
  # kelda answer files.
  local answers=(
    "panels|gathers.dat\nscan.dat\n\n\n\n\n\n\n1800\n2400\n\n"
    "stacked|gathers.dat\nscan.dat\n\n\n\n\n\n1\n1500\n2000\n2500\n\n"
    "group|gathers.dat\nscan.dat\n205\n209\n1\n600\n0.3\n1\n2000\n\n"
    "bad_answer|gathers.dat\nscan.dat\nabc\n"
  )
  local a
  for a in "${answers[@]}"; do
    name=${a%%|*}
    d=$out/kelda-$name
    mkdir -p "$d"
    cp "$inputs/gathers.dat" "$d/"
    (cd "$d" && printf "${a#*|}" | SEIS_THREADS=$env_threads timeout 120 "$bin/kelda" \
        > screen.txt 2>&1; echo "exit $?" >> screen.txt)
  done
  # kelda with options: name, input, the options, then the answers.
  local optioned=(
    "delay|late_gathers.dat|--delay|late_gathers.dat\nscan.dat\n\n\n\n\n\n\n1700\n2300\n\n"
    "delay_stacked|late_gathers.dat|--delay|late_gathers.dat\nscan.dat\n\n\n\n\n\n1\n2000\n\n"
    "spectrum|gathers.dat|--spectrum spec.dat --picks picks.txt|gathers.dat\nscan.dat\n203\n207\n3\n9\n\n\n1\n2000\n\n"
    "spectrum_delay|late_gathers.dat|--delay --spectrum spec.dat --picks picks.txt --vmin 1400 --vmax 2800 --vstep 100 --pick-window 60 --semblance-window 12|late_gathers.dat\nscan.dat\n\n\n\n\n0.7\n\n2100\n\n"
    "batches|big_gathers.dat||big_gathers.dat\nscan.dat\n\n\n\n\n0.4\n\n2000\n2500\n3100\n\n"
    "batches_stacked|big_gathers.dat|--spectrum spec.dat --vmin 2000 --vmax 3000|big_gathers.dat\nscan.dat\n2\n6\n\n\n\n1\n2300\n2600\n\n"
  )
  local input opts
  for a in "${optioned[@]}"; do
    name=${a%%|*}
    a=${a#*|}
    input=${a%%|*}
    a=${a#*|}
    opts=${a%%|*}
    d=$out/kelda-$name
    mkdir -p "$d"
    cp "$inputs/$input" "$d/"
    # shellcheck disable=SC2086
    (cd "$d" && printf "${a#*|}" | SEIS_THREADS=$env_threads timeout 120 "$bin/kelda" $opts \
        > screen.txt 2>&1; echo "exit $?" >> screen.txt)
  done
  # seisconv: exports in every format and byte order, imports in every
  # scale mode, with selections, CDP gathers and geometry cards.
  local conversions=(
    "export_ibm|export survey.dat -o out.sgy"
    "export_ibm_le|export survey.dat -o out.sgy --format ibm --endian little"
    "export_ieee|export survey.dat -o out.sgy --format ieee"
    "export_ieee_le|export survey.dat -o out.sgy --format ieee --endian little"
    "export_int16|export survey.dat -o out.sgy --format int16"
    "export_int16_le|export survey.dat -o out.sgy --format int16 --endian little"
    "export_gathers|export gathers.dat -o out.sgy"
    "export_su|export survey.dat -o out.su"
    "export_su_be|export survey.dat -o out.su --endian big"
    "import_trace|import survey.sgy -o out.dat"
    "import_survey|import survey.sgy -o out.dat --scale survey"
    "import_fixed|import survey_le.sgy -o out.dat --scale 0.5"
    "import_select|import survey.sgy -o out.dat --records 2-9 --channels 1-6 --reverse odd"
    "import_cards|import survey.sgy -o out.dat --cards out.cards"
    "import_gathers|import gathers.sgy -o out.dat --gathers"
    "import_su|import survey.su -o out.dat"
    "import_two|import survey.sgy survey_le.sgy -o out.dat --scale survey"
    "export_big|export big.dat -o out.sgy"
    "export_big_int16|export big.dat -o out.sgy --format int16 --endian little"
    "import_big|import big.sgy -o out.dat"
    "import_big_survey|import big.sgy -o out.dat --scale survey --reverse even"
    "export_foreign|export survey.sgy -o out.sgy"
  )
  local c
  for c in "${conversions[@]}"; do
    name=${c%%|*}
    d=$out/seisconv-$name
    mkdir -p "$d"
    ln -s "$inputs"/survey.dat "$inputs"/gathers.dat "$inputs"/big.dat "$inputs"/*.sgy \
        "$inputs"/*.su "$d/"
    # shellcheck disable=SC2086
    (cd "$d" && SEIS_THREADS=$env_threads timeout 120 "$bin/seisconv" ${c#*|} \
        > screen.txt 2>&1; echo "exit $?" >> screen.txt)
  done
}

# Clock lines (hours of one or two digits) masked in text files, and in a qlook snapshot picture the
# character rows that show a clock in its text twin (whose first two lines
# describe the screen); other files whole.
normalise() {
  case $1 in
    *.png)
      local txt=${1%.png}.txt rows=""
      [ -f "$txt" ] && rows=$(grep -n '[0-9 ][0-9]:[0-9 ][0-9]:[0-9 ][0-9]' "$txt" | cut -d: -f1 |
                              while read -r n; do echo $((n - 3)); done)
      # shellcheck disable=SC2086
      python3 "$here/png_rows.py" "$1" $rows 2>/dev/null
      return ;;
  esac
  if grep -qI . "$1" 2>/dev/null || [ ! -s "$1" ]; then
    sed -E -e 's/^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [0-9]{4}$/<date>/' \
        -e 's/(Elapsed Time = )[0-9:]+/\1<time>/' -e 's/(Execution time = )[0-9]+ sec/\1<time> sec/' \
        -e 's/[0-9 ][0-9]:[0-9 ][0-9]:[0-9 ][0-9]/<clock>/g' \
        -e 's/^(seisconv (import|export): .*; )[0-9]+\.[0-9] s$/\1<seconds>/' "$1"
  else
    cat "$1"
  fi
}

run_cases "$old" "$work/old" 1
cases=0
differ=0
for t in $threads; do
  run_cases "$new" "$work/new-$t" "$t"
  for d in "$work"/old/*/; do
    name=$(basename "$d")
    cases=$((cases + 1))
    why=""
    a=$(cd "$d" && find . -type f | sort)
    b=$(cd "$work/new-$t/$name" && find . -type f | sort)
    if [ "$a" != "$b" ]; then
      why="files differ: $(diff <(echo "$a") <(echo "$b") | grep '^[<>]' | tr '\n' ' ')"
    else
      for f in $a; do
        if ! cmp -s <(normalise "$d/$f") <(normalise "$work/new-$t/$name/$f"); then
          why="$why ${f#./}"
        fi
      done
    fi
    if [ -n "$why" ]; then
      differ=$((differ + 1))
      echo "DIFFER  threads=$t $name:$why"
    else
      echo "same    threads=$t $name"
    fi
  done
done
echo "$cases cases, $differ differ (work folder $work)"
[ "$differ" -eq 0 ]
