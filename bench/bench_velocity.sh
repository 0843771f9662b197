#!/usr/bin/env bash
# The work behind a redraw of qlook's velocity analysis on a 48-CDP x
# 60-trace x 1,000-sample supergather (bench/velocity_bench.cpp): the
# spectrum of a new location and the moveout panel per pick added or
# deleted, against the time to read the supergather from disk.
# Argument: the release build directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-build}" && pwd)
work=$(bench_dir)
trap 'rm -rf "$work"' EXIT
"$build"/bin/velocity_bench "$work/supergather.dat"
