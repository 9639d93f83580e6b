#!/usr/bin/env bash
# Builds the libraries a cross target needs from Debian's own source packages:
#   tools/deps/build.sh TARGET [CACHE_DIR]
# TARGET is "windows" (mingw-w64) or "web" (Debian's Emscripten). Sources are fetched once into CACHE_DIR/sources (default
# $VEERBIRD_DEPS_CACHE, else ~/.cache/veerbird-deps); each target installs into
# CACHE_DIR/TARGET/prefix and leaves a stamp there, so a second run does nothing. Only the
# toolchain differs between targets: see configure_target below.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
target=${1:-}
cache=${2:-${VEERBIRD_DEPS_CACHE:-$HOME/.cache/veerbird-deps}}
jobs=${VEERBIRD_DEPS_JOBS:-8}

# The versions the stamp records: a change here rebuilds.
source_packages=(libpng1.6 freetype harfbuzz)

configure_target() {
  case "$target" in
    windows)
      # zlib comes with the toolchain (libz-mingw-w64-dev).
      cmake_configure=(cmake -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake")
      cxx=x86_64-w64-mingw32-g++-posix
      ar=x86_64-w64-mingw32-gcc-ar-posix
      needs_zlib=0
      zlib_prefix=/usr/x86_64-w64-mingw32
      needs_jpeg=1
      ;;
    web)
      # Emscripten's toolchain searches its own sysroot only: the prefix is a second root.
      cmake_configure=(emcmake cmake -DCMAKE_FIND_ROOT_PATH="$cache/web/prefix")
      cc=emcc
      cxx=em++
      ar=emar
      # Emscripten's zlib is one of its ports, which download; the browser build takes no JPEG.
      needs_zlib=1
      needs_jpeg=0
      # Its JavaScript optimizer needs acorn, one of Debian's node modules.
      export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
      ;;
    *)
      echo "usage: tools/deps/build.sh windows|web [CACHE_DIR]" >&2
      exit 1
      ;;
  esac
}
configure_target
[ "$needs_zlib" -eq 1 ] && source_packages+=(zlib)
[ "$needs_jpeg" -eq 1 ] && source_packages+=(libjpeg-turbo)

prefix=$cache/$target/prefix
stamp=$prefix/.veerbird-deps-stamp
stamp_text="${source_packages[*]} $(sha256sum "$0" | cut -c1-16)"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$stamp_text" ]; then
  echo "deps: $target is up to date in $prefix"
  exit 0
fi

# apt-get source, falling back to older versions of the package when the newest one's files
# are not on the mirror (security updates sometimes lag behind their index).
fetch_source() {
  local package=$1 dir=$cache/sources/$1
  if compgen -G "$dir/*.dsc" >/dev/null; then
    return 0
  fi
  mkdir -p "$dir"
  if (cd "$dir" && apt-get source --download-only "$package" >/dev/null 2>&1); then
    return 0
  fi
  local version
  for version in $(apt-cache showsrc "$package" | awk '/^Version:/ {print $2}' | sort -rV | uniq); do
    rm -f "$dir"/*
    if (cd "$dir" && apt-get source --download-only "$package=$version" >/dev/null 2>&1); then
      return 0
    fi
  done
  echo "deps: apt-get source $package failed (is there a deb-src entry? bash tools/install-deps.sh $target adds one)" >&2
  exit 1
}

# Unpacks a fetched package with Debian's patches applied; prints the source folder.
unpack_source() {
  local package=$1 dir=$cache/$target/src/$1
  rm -rf "$dir"
  mkdir -p "$(dirname "$dir")"
  dpkg-source --no-check -x "$(ls "$cache/sources/$package"/*.dsc | head -1)" "$dir" >/dev/null
  echo "$dir"
}

cmake_build() {
  local source=$1 build=$cache/$target/build/$(basename "$1")
  shift
  rm -rf "$build"
  mkdir -p "$(dirname "$build")"
  "${cmake_configure[@]}" -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DVEERBIRD_DEPS_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >"$build.log" 2>&1 ||
    { tail -30 "$build.log" >&2; exit 1; }
  cmake --build "$build" -j"$jobs" --target install >>"$build.log" 2>&1 ||
    { tail -30 "$build.log" >&2; exit 1; }
}

for package in "${source_packages[@]}"; do
  fetch_source "$package"
done
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"

if [ "$needs_zlib" -eq 1 ]; then
  # zlib's own CMake wants its Windows resource file, which Debian's source leaves out: the
  # library's files are few, so they are compiled here.
  echo "deps: zlib"
  zlib=$(unpack_source zlib)
  zlib_build=$cache/$target/build/zlib
  mkdir -p "$zlib_build"
  for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
              inflate inftrees trees uncompr zutil; do
    "$cc" -O2 -DHAVE_UNISTD_H -I"$zlib" -c "$zlib/$file.c" -o "$zlib_build/$file.o"
  done
  "$ar" rcs "$prefix/lib/libz.a" "$zlib_build"/*.o
  cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"
  cat >"$prefix/lib/pkgconfig/zlib.pc" <<PC
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: zlib
Description: zlib compression library
Version: $(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$zlib/zlib.h")
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
PC
else
  # The toolchain's zlib, named for pkg-config as freetype2.pc requires it.
  cat >"$prefix/lib/pkgconfig/zlib.pc" <<PC
Name: zlib
Description: zlib from the toolchain
Version: 1.2.13
Libs: -L$zlib_prefix/lib -lz
Cflags: -I$zlib_prefix/include
PC
fi

echo "deps: freetype"
cmake_build "$(unpack_source freetype)" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON

# HarfBuzz as its one amalgamated file: no build system of its own to teach the toolchain.
echo "deps: harfbuzz"
hb=$(unpack_source harfbuzz)
hb_build=$cache/$target/build/harfbuzz
mkdir -p "$hb_build" "$prefix/include/harfbuzz"
# The longest step, so it compiles while the other libraries build.
"$cxx" -std=c++11 -O2 -w -DNDEBUG -DHB_NO_MT -DHAVE_FREETYPE -fno-exceptions -fno-rtti \
  -I"$prefix/include/freetype2" -c "$hb/src/harfbuzz.cc" -o "$hb_build/harfbuzz.o" &
hb_compile=$!

echo "deps: libpng"
cmake_build "$(unpack_source libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=OFF

if [ "$needs_jpeg" -eq 1 ]; then
  echo "deps: libjpeg-turbo"
  cmake_build "$(unpack_source libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
fi

wait "$hb_compile" || { echo "deps: harfbuzz failed to compile" >&2; exit 1; }
rm -f "$prefix/lib/libharfbuzz.a"
"$ar" rcs "$prefix/lib/libharfbuzz.a" "$hb_build/harfbuzz.o"
cp "$hb"/src/hb.h "$hb"/src/hb-*.h "$prefix/include/harfbuzz/"
hb_version=$(sed -n "s/^ *version: '\([0-9.]*\)'.*/\1/p" "$hb/meson.build" | head -1)
cat >"$prefix/lib/pkgconfig/harfbuzz.pc" <<PC
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: harfbuzz
Description: HarfBuzz text shaping library (amalgamated build)
Version: ${hb_version:-0}
Requires.private: freetype2
Libs: -L\${libdir} -lharfbuzz
Cflags: -I\${includedir}/harfbuzz
PC

# stb's header-only parts, from the build machine's libstb-dev: nothing to compile, but
# the target's include path must not reach the rest of /usr/include.
mkdir -p "$prefix/include/stb"
cp /usr/include/stb/stb_image.h /usr/include/stb/stb_dxt.h /usr/include/stb/stb_image_write.h "$prefix/include/stb/"

# The licences travel with the package that links these libraries.
mkdir -p "$prefix/share/licenses"
cp /usr/share/doc/libstb-dev/copyright "$prefix/share/licenses/stb.copyright"
for package in "${source_packages[@]}"; do
  cp "$cache/$target/src/$package/debian/copyright" "$prefix/share/licenses/$package.copyright"
done

rm -rf "$cache/$target/src" "$cache/$target/build"
echo "$stamp_text" >"$stamp"
echo "deps: $target installed in $prefix"
