#!/usr/bin/env bash
# The demo: a synthetic survey through tremo.  Argument: the build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
out=$here/../demo-out
mkdir -p "$out"
cd "$out"
cp "$here"/copy.dck .
"$build"/bin/tremo copy.dck copy.lst
echo
echo "Demo output in $out: list file copy.lst"
