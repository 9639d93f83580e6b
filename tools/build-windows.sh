#!/usr/bin/env bash
# Builds the Windows package on Linux: the libraries from Debian's source packages (cached,
# tools/deps/build.sh), then the game, its tools and its windowless tests with mingw-w64, into
# BUILD_DIR (default build-windows), BUILD_DIR/veerbird-VERSION-windows-x64.zip and its
# installer of the same files, BUILD_DIR/veerbird-VERSION-setup.exe (docs/windows.md).
#   bash tools/build-windows.sh [BUILD_DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}
cache=${VEERBIRD_DEPS_CACHE:-$HOME/.cache/veerbird-deps}
jobs=${VEERBIRD_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}

bash "$root/tools/deps/build.sh" windows "$cache"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEERBIRD_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DVEERBIRD_DEPS_PREFIX="$cache/windows/prefix" -DVEERBIRD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"
ls "$build"/veerbird-*-windows-x64.zip "$build"/veerbird-*-setup.exe
