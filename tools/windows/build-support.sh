#!/usr/bin/env bash
# GoogleTest for 64-bit Windows from the source that Debian's libgtest-dev
# ships, and CLI11's headers (they need no build) beside it.
# Usage: build-support.sh WORK_FOLDER PREFIX
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1 prefix=$2
cmake -S /usr/src/googletest -B "$work/googletest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF
cmake --build "$work/googletest" --parallel "$(nproc)"
cmake --install "$work/googletest"
mkdir -p "$prefix/include" "$prefix/share/cmake"
cp -r /usr/include/CLI "$prefix/include/"
cp -r /usr/share/cmake/CLI11 "$prefix/share/cmake/"
