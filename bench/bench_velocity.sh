#!/usr/bin/env bash
# qlook's velocity analysis on 48-CDP x 60-trace x 1,000-sample supergathers
# (bench/velocity_bench.cpp): the time per redraw of the screen over scripted
# runs of keys on the headless display (picks added and deleted, the next
# location after picking and at once), against the time to read the
# supergather from disk, and the kernels alone.
# Argument: the release build directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-build}" && pwd)
work=$(bench_dir)
trap 'rm -rf "$work"' EXIT
"$build"/bin/velocity_bench "$work/supergather.dat"
