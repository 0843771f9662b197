#!/usr/bin/env bash
# qlook's layers: the plotting (display/) includes nothing of the app, and the
# virtual PC (platform/) nothing of the layers above it; data/ and dsp/ know
# neither the app nor the display.  Argument: the qlook source folder.
# Prints every include that crosses a layer and fails when there is one.
set -uo pipefail
src=${1:?qlook source folder}
[ -d "$src/display" ] && [ -d "$src/platform" ] || { echo "FAIL: no qlook tree at $src"; exit 1; }
bad=0
check() {  # layer, then the folders of qlook it must not include
  local layer=$1
  shift
  [ -d "$src/$layer" ] || return 0
  for above in "$@"; do
    if grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]qlook/$above/" "$src/$layer"; then
      echo "FAIL: qlook/$layer includes qlook/$above"
      bad=1
    fi
  done
}
check_all() {
  check display app
  check platform app display data dsp
  check data app display
  check dsp app display
}

# The check must see a crossing: a planted one in a scratch tree first.
real=$src
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/display" "$scratch/platform"
printf '#include <vector>\n  #  include "qlook/app/state.h"\n' >"$scratch/display/planted.cpp"
src=$scratch
check_all >/dev/null
[ $bad -eq 1 ] || { echo "FAIL: a planted include of app/ in display/ went unseen"; exit 1; }

src=$real
bad=0
check_all
exit $bad
