#!/usr/bin/env bash
# The demo: a synthetic survey sorted into CDP gathers, corrected for normal
# moveout and stacked by tremo, with pictures of the result.
# Argument: the release build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
out=$(cd "$here/.." && pwd)/demo-out
rm -rf "$out"
mkdir -p "$out"
cd "$out"

"$build"/bin/synth --out survey.dat --cards survey.cards --velf-cards survey.velf \
    --shots 48 --channels 24 --samples 1000 --interval 2000 --noise 300 --seed 7 \
    --source-statics random:1 --receiver-statics random:1 >/dev/null

# The deck: the example with the generator's geometry and velocity cards in place.
awk -v sort_cards=survey.cards -v velf_cards=survey.velf '
  /^@SORT_CARDS@$/ { while ((getline line < sort_cards) > 0) print line; next }
  /^@VELF_CARDS@$/ { while ((getline line < velf_cards) > 0) print line; next }
  { print }' "$here"/stack.dck.in > stack.dck

"$build"/bin/tremo stack.dck stack.lst >/dev/null || {
  echo "tremo failed; see $out/stack.lst" >&2
  exit 1
}
"$build"/bin/plot --in survey.dat --out survey.png --first 1 --last 6 >/dev/null
"$build"/bin/plot --in gathers.dat --out gathers.png --first 240 --last 245 >/dev/null
"$build"/bin/plot --in stack.dat --out stack.png >/dev/null
# The stack leaves as SEG-Y for any interpretation package.
"$build"/bin/seisconv export stack.dat -o stack.sgy >/dev/null
"$build"/bin/seisconv info stack.sgy

echo "Demo output in $out:"
echo "  survey.dat, survey.png    synthetic raw field file (48 shots x 24 channels), first six shots"
echo "  stack.dck                 the deck: *INPF, *SORT, *NMOT, *OUTF, *STAK, *OUTF"
echo "  gathers.dat, gathers.png  CDP gathers after moveout, CDPs 240 to 245"
echo "  stack.dat, stack.png      the stacked section"
echo "  stack.sgy                 the stack as SEG-Y rev 1 (seisconv export)"
echo "  stack.lst                 tremo's list file"
echo "  stack.H00, gathers.H00    the processing histories"
