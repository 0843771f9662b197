#!/usr/bin/env bash
# The demo: a synthetic survey through tremo, and a picture of the result.
# Argument: the release build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
out=$(cd "$here/.." && pwd)/demo-out
rm -rf "$out"
mkdir -p "$out"
cd "$out"

"$build"/bin/synth --out survey.dat --cards survey.cards --shots 24 --channels 24 \
    --samples 1000 --interval 2000 --noise 100 --seed 7 >/dev/null
cp "$here"/copy.dck .
"$build"/bin/tremo copy.dck copy.lst >/dev/null
"$build"/bin/plot --in copy.dat --out copy.png --first 1 --last 4 >/dev/null

echo "Demo output in $out:"
echo "  survey.dat     synthetic raw field file (24 shots x 24 channels)"
echo "  copy.dat       tremo's copy of it, with its history file copy.H00"
echo "  copy.lst       tremo's list file"
echo "  copy.png       picture of the first four records"
