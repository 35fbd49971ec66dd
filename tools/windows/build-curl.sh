#!/usr/bin/env bash
# Builds a static libcurl (FTP and HTTP, TLS through Schannel) for 64-bit
# Windows from Debian's curl source package. Users define CURL_STATICLIB.
# Usage: build-curl.sh WORK_FOLDER PREFIX
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1 prefix=$2
cd "$work"
apt-get source --download-only curl >/dev/null
rm -rf curl
dpkg-source -x curl_*.dsc curl >/dev/null
mapfile -t options <"$here/curl-options.txt"
cmake -S curl -B curl-build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}"
cmake --build curl-build --parallel "$(nproc)"
cmake --install curl-build
