#!/usr/bin/env bash
# Builds Qt (Core, Gui, Widgets, Test, the windows platform and style plugins)
# as DLLs for 64-bit Windows from Debian's qt6-base source package.
# Usage: build-qt.sh WORK_FOLDER PREFIX
# Debian's own moc, rcc and uic serve as the host tools.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1 prefix=$2
cd "$work"
apt-get source --download-only qt6-base >/dev/null
rm -rf qt
dpkg-source -x qt6-base_*.dsc qt >/dev/null
patch -d qt -p1 <"$here/qt-directwrite.patch"
mapfile -t features <"$here/qt-features.txt"
mkdir -p qt-build
cd qt-build
../qt/configure -release -shared -opensource -confirm-license -prefix "$prefix" \
  -qt-host-path /usr -nomake examples -nomake tests "${features[@]}" -- -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
cmake --build . --parallel "$(nproc)"
cmake --install .
