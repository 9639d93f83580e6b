#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages that building and testing Veerbird needs. Idempotent: when
# every package is already installed it does nothing, so CI stays quick.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libepoxy-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev libstb-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev fonts-nanum fonts-liberation2 libgl1-mesa-dri libegl-mesa0
  clang-format dpkg-dev xvfb
  mingw-w64 libz-mingw-w64-dev wine64 xdotool
  emscripten chromium python3-fonttools
)

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  as_root=(false)
fi

# The Windows and browser builds compile their libraries from Debian's own source packages, and
# apt-get source needs a deb-src entry: one in a file of its own, beside the deb entries.
sources_file=/etc/apt/sources.list.d/veerbird-deb-src.sources
needs_update=0
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ "${as_root[*]}" = false ]; then
    echo "install-deps: need root or sudo to add a deb-src entry for apt-get source" >&2
    exit 1
  fi
  deb822=$(grep -ls '^Types: deb$' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1 || true)
  if [ -n "$deb822" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "$deb822" | "${as_root[@]}" tee "$sources_file" >/dev/null
  elif grep -qs '^deb ' /etc/apt/sources.list; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      "${as_root[@]}" tee /etc/apt/sources.list.d/veerbird-deb-src.list >/dev/null
  else
    echo "install-deps: no apt source to copy a deb-src entry from" >&2
    exit 1
  fi
  echo "install-deps: added a deb-src entry for apt-get source"
  needs_update=1
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  if [ "$status" != "installed" ]; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  if [ "$needs_update" -eq 1 ]; then
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  fi
  echo "install-deps: every package is already installed"
  exit 0
fi

if [ "${as_root[*]}" = false ]; then
  echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
