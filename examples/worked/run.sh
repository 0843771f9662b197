#!/usr/bin/env bash
# The worked example: a synthetic survey with statics and noise taken from
# raw records to a second stack after residual statics, a picture per step.
# Arguments: the build directory (its bin/ holds the programs) and the
# folder to work in (made afresh; default: worked-out beside the sources).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
out=${2:-$(cd "$here/../.." && pwd)/worked-out}
bin=$build/bin
rm -rf "$out"
mkdir -p "$out"
cd "$out"

step() { echo "== $*"; }
# A deck from its template: @SORT_CARDS@ and @VELF_CARDS@ replaced by the
# cards of the files named.
deck() {
  awk -v sort_cards="${3:-/dev/null}" -v velf_cards="${4:-/dev/null}" '
    /^@SORT_CARDS@$/ { while ((getline line < sort_cards) > 0) print line; next }
    /^@VELF_CARDS@$/ { while ((getline line < velf_cards) > 0) print line; next }
    { print }' "$1" > "$2"
}
tremo() {
  "$bin"/tremo "$1" "${1%.dck}.lst" > "${1%.dck}.out" || {
    echo "tremo failed on $1; see $out/${1%.dck}.lst" >&2
    exit 1
  }
}
plot() { "$bin"/plot "$@" > /dev/null; }

step "0. the survey: 48 shots x 24 channels, 2 ms, statics and noise"
"$bin"/synth --out survey.dat --cards survey.cards --shots 48 --channels 24 --samples 1000 \
    --interval 2000 --noise 300 --seed 7 --source-statics random:3 --receiver-statics random:3 \
    --velocity 0:1500,2000:3000 > /dev/null
plot --in survey.dat --out 0-survey.png --first 1 --last 6 --title "raw records 1 to 6"

step "1. geometry and sort"
deck "$here"/1-sort.dck.in 1-sort.dck survey.cards
tremo 1-sort.dck
grep -E "CDPs out|taken by no geometry card" 1-sort.out || true
plot --in gathers.dat --out 1-gathers.png --first 240 --last 245 --title "CDP gathers 240 to 245"

step "2. deconvolution and AGC"
cp "$here"/2-decon.dck .
tremo 2-decon.dck
plot --in gathers-dcon.dat --out 2-decon.png --first 240 --last 245 --title "after *DCON and *SCAL"

step "3. velocity spectrum and picks"
"$bin"/kelda --spectrum spectrum.dat --picks picks.velf --vmin 1400 --vmax 3400 --vstep 25 \
    < "$here"/3-kelda.ans > 3-kelda.out || {
  echo "kelda failed; see $out/3-kelda.out" >&2
  exit 1
}
cat picks.velf
test -s picks.velf
plot --in spectrum.dat --out 3-spectrum.png --first 230 --last 230 --trace-width 4 \
    --title "semblance of CDPs 230 to 240"
plot --in panels.dat --out 3-panels.png --title "stacked panels at 1800, 2200 and 2600"

step "4. moveout, stack and filter"
deck "$here"/4-stack.dck.in 4-stack.dck /dev/null picks.velf
tremo 4-stack.dck
plot --in nmo.dat --out 4-nmo.png --first 240 --last 245 --title "after moveout"
plot --in stack1.dat --out 4-stack1.png --start 200 --end 1800 --title "first stack"

step "5. residual statics"
deck "$here"/5-statics.dck.in 5-statics.dck /dev/null picks.velf
tremo 5-statics.dck
test -s auts.tab
head -3 auts.tab

step "6. the second stack"
deck "$here"/6-stack2.dck.in 6-stack2.dck /dev/null picks.velf
tremo 6-stack2.dck
plot --in stack2.dat --out 6-stack2.png --start 200 --end 1800 --title "second stack, residual statics applied"
plot --in stack2.dat --out 6-stack2-rwb.png --start 200 --end 1800 --colour rwb --title "second stack in red-white-blue"

step "7. migration"
# Stacking velocities overstate the medium's: the picks scaled to 95 %.
awk '{ printf "%s %s", $1, $2; for (i = 3; i < NF; i += 2) printf " %s %d", $i, int($(i + 1) * 0.95); print "" }' \
    picks.velf > migr.velf
deck "$here"/7-migrate.dck.in 7-migrate.dck /dev/null migr.velf
tremo 7-migrate.dck
plot --in migrated.dat --out 7-migrated.png --start 200 --end 1800 --title "migrated second stack"

echo "Worked example done in $out"
