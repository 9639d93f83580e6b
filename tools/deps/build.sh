#!/usr/bin/env bash
# Builds the libraries a cross target needs (zlib, libpng, FreeType, HarfBuzz) from Debian's own
# source packages, into a cache outside the source tree:
#   tools/deps/build.sh <target> [CACHE_DIR]
# CACHE_DIR defaults to $VEERBIRD_DEPS_DIR, else $HOME/.cache/veerbird-deps/<target>. The
# libraries and headers land in CACHE_DIR/prefix; a finished build is not redone. Targets:
#   web   WebAssembly with Debian's emscripten (emcc / emcmake)
set -euo pipefail

target=${1:-}
case "$target" in
  web) ;;
  *) echo "usage: tools/deps/build.sh web [CACHE_DIR]" >&2; exit 1 ;;
esac
cache=${2:-${VEERBIRD_DEPS_DIR:-$HOME/.cache/veerbird-deps/$target}}
prefix=$cache/prefix
stamp=$prefix/.complete
jobs=${DEPS_JOBS:-8}
if [ -f "$stamp" ]; then
  echo "deps: $target libraries already built in $prefix"
  exit 0
fi
mkdir -p "$cache/src" "$prefix/include" "$prefix/lib"

# Emscripten's optimizer needs acorn, which Debian ships as a node module outside its tree.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The sources, unpacked once (apt-get source needs a deb-src entry: tools/install-deps.sh).
fetch() {
  local package=$1 dir
  dir=$(find "$cache/src" -maxdepth 1 -mindepth 1 -type d -name "$2-*" | head -n1)
  if [ -z "$dir" ]; then
    # The newest version first; a mirror without the security pool has only the older ones.
    local version fetched=0
    for version in $(apt-cache showsrc "$package" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -Vru); do
      if (cd "$cache/src" && apt-get source -qq "$package=$version" >/dev/null 2>&1); then
        fetched=1
        break
      fi
    done
    if [ "$fetched" -eq 0 ]; then
      echo "deps: apt-get source $package failed (is there a deb-src entry? run tools/install-deps.sh)" >&2
      exit 1
    fi
    dir=$(find "$cache/src" -maxdepth 1 -mindepth 1 -type d -name "$2-*" | head -n1)
  fi
  [ -n "$dir" ] || { echo "deps: no source folder for $package" >&2; exit 1; }
  echo "$dir"
}

zlib_src=$(fetch zlib zlib)
png_src=$(fetch libpng1.6 libpng1.6)
ft_src=$(fetch freetype freetype)
hb_src=$(fetch harfbuzz harfbuzz)

cflags="-O2 -fno-fast-math"
build=$cache/build
rm -rf "$build"
mkdir -p "$build"

echo "deps: zlib"
emcc $cflags -c "$zlib_src"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c \
  -I"$zlib_src" -DHAVE_UNISTD_H 2>/dev/null
mv ./*.o "$build"/ 2>/dev/null || true
emar rcs "$prefix/lib/libz.a" "$build"/*.o
rm -f "$build"/*.o
cp "$zlib_src"/zlib.h "$zlib_src"/zconf.h "$prefix/include/"

echo "deps: libpng"
cp "$png_src/scripts/pnglibconf.h.prebuilt" "$build/pnglibconf.h"
png_files=(png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite pngwtran pngwutil)
for f in "${png_files[@]}"; do
  emcc $cflags -DPNG_ARM_NEON_OPT=0 -I"$build" -I"$prefix/include" -c "$png_src/$f.c" -o "$build/png_$f.o"
done
emar rcs "$prefix/lib/libpng.a" "$build"/png_*.o
cp "$png_src"/png.h "$png_src"/pngconf.h "$build/pnglibconf.h" "$prefix/include/"

# Our zlib, not the copy FreeType would otherwise build into itself (the link would see two).
echo "deps: FreeType"
emcmake cmake -S "$ft_src" -B "$build/freetype" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
  -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
  -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" >"$build/freetype.log" 2>&1 || { cat "$build/freetype.log" >&2; exit 1; }
cmake --build "$build/freetype" -j"$jobs" >>"$build/freetype.log" 2>&1 || { tail -30 "$build/freetype.log" >&2; exit 1; }
cmake --install "$build/freetype" >>"$build/freetype.log" 2>&1

echo "deps: HarfBuzz"
em++ $cflags -std=c++17 -DHB_NO_MT -DHAVE_FREETYPE=1 -I"$prefix/include/freetype2" \
  -fno-exceptions -fno-rtti -c "$hb_src/src/harfbuzz.cc" -o "$build/harfbuzz.o"
emar rcs "$prefix/lib/libharfbuzz.a" "$build/harfbuzz.o"
mkdir -p "$prefix/include/harfbuzz"
cp "$hb_src"/src/hb.h "$hb_src"/src/hb-*.h "$prefix/include/harfbuzz/"
write_pc() {
  mkdir -p "$prefix/lib/pkgconfig"
  cat >"$prefix/lib/pkgconfig/zlib.pc" <<PC
prefix=$prefix
Name: zlib
Description: zlib compression library
Version: $(basename "$zlib_src" | sed 's/^zlib-//')
Libs: -L\${prefix}/lib -lz
Cflags: -I\${prefix}/include
PC
  cat >"$prefix/lib/pkgconfig/libpng.pc" <<PC
prefix=$prefix
Name: libpng
Description: PNG library
Version: $(basename "$png_src" | sed 's/^libpng1.6-//')
Requires.private: zlib
Libs: -L\${prefix}/lib -lpng
Cflags: -I\${prefix}/include
PC
  cat >"$prefix/lib/pkgconfig/harfbuzz.pc" <<PC
prefix=$prefix
Name: harfbuzz
Description: HarfBuzz text shaping library
Version: $(basename "$hb_src" | sed 's/^harfbuzz-//')
Requires.private: freetype2
Libs: -L\${prefix}/lib -lharfbuzz
Cflags: -I\${prefix}/include/harfbuzz
PC
}
write_pc
rm -rf "$build"
touch "$stamp"
echo "deps: $target libraries built in $prefix"
