#!/usr/bin/env bash
# The transform of *F_FILT per trace, restructured against the earlier one
# (bench/filter_kernels_bench.cpp).  Argument: the release build directory.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
"$build"/bin/filter_kernels_bench
