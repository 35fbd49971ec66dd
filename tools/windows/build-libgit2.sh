#!/usr/bin/env bash
# Builds a static libgit2 for 64-bit Windows from Debian's libgit2 source
# package, for local repositories only: no HTTPS, no SSH. Debian's source
# leaves out the libraries that libgit2 bundles upstream, so zlib, PCRE2 (its
# regular expressions) and http-parser come from their own Debian source
# packages, each built static into the same prefix. Users of the headers
# define PCRE2_STATIC and link git2, pcre2-8, http_parser, z and ws2_32.
# Usage: build-libgit2.sh WORK_FOLDER PREFIX
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1 prefix=$2
mingw=x86_64-w64-mingw32
mkdir -p "$work" "$prefix/include" "$prefix/lib"
cd "$work"

# unpack PACKAGE: the newest version of PACKAGE's source that a mirror holds,
# unpacked with Debian's patches into ./PACKAGE.
unpack() {
  local package=$1 version
  for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV); do
    if apt-get source --download-only "$package=$version" >/dev/null 2>&1; then
      rm -rf "$package"
      dpkg-source -x "${package}_${version#*:}.dsc" "$package" >/dev/null
      echo "$package $version"
      return
    fi
  done
  echo "no source of $package could be downloaded" >&2
  return 1
}

configure() {
  cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DVARNEL_WINDOWS_PREFIX="$prefix" "$@"
}

# zlib: the static library of its C files (Debian's source has no MinGW makefile).
unpack zlib
mkdir -p zlib-build
for part in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
  inftrees trees uncompr zutil; do
  $mingw-gcc-posix -O2 -c "zlib/$part.c" -o "zlib-build/$part.o"
done
rm -f "$prefix/lib/libz.a"
$mingw-ar rcs "$prefix/lib/libz.a" zlib-build/*.o
cp zlib/zlib.h zlib/zconf.h "$prefix/include/"

# PCRE2, its 8-bit library only, without JIT.
unpack pcre2
configure -S pcre2 -B pcre2-build -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
  -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF \
  -DPCRE2_SUPPORT_JIT=OFF -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF
cmake --build pcre2-build --parallel "$(nproc)"
cmake --install pcre2-build

# http-parser: one C file.
unpack http-parser
$mingw-gcc-posix -O2 -c http-parser/http_parser.c -o http_parser.o
$mingw-ar rcs "$prefix/lib/libhttp_parser.a" http_parser.o
cp http-parser/http_parser.h "$prefix/include/"

unpack libgit2
mapfile -t options <"$here/libgit2-options.txt"
configure -S libgit2 -B libgit2-build "${options[@]}"
cmake --build libgit2-build --parallel "$(nproc)"
cmake --install libgit2-build
mkdir -p "$prefix/share/doc/libgit2"
cp libgit2/COPYING "$prefix/share/doc/libgit2/COPYING.libgit2"
