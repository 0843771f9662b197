#!/usr/bin/env bash
# Set-up of a fresh Debian machine: installs what is missing, builds, and runs
# either the demo, the test suite or the benchmarks.
#   scripts/setup.sh demo    release build in build/, then the demo
#   scripts/setup.sh test    sanitizer build in build-asan/, then every test
#   scripts/setup.sh bench   release build in build/, then bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-test}
jobs=$(nproc 2>/dev/null || echo 2)

packages=(g++ cmake ninja-build pkg-config libgtest-dev libpng-dev zlib1g-dev clang-format
          libsdl2-dev libncurses-dev xvfb xdotool xauth tmux libsegyio-dev python3-segyio parallel)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

release_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEIS_TESTS=OFF >/dev/null
  cmake --build build -j "$jobs"
}

case "$mode" in
  demo)
    release_build
    bash examples/demo.sh build
    ;;
  test)
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSEIS_SANITIZE=ON -DSEIS_WERROR=ON >/dev/null
    cmake --build build-asan -j "$jobs"
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
    ;;
  bench)
    release_build
    bash bench/run.sh build
    ;;
  *)
    echo "usage: $0 demo|test|bench" >&2
    exit 2
    ;;
esac
