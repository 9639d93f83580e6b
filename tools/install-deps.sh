#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages that Veerbird needs, by what you want to do:
#
#   bash tools/install-deps.sh            build, play and run the Linux tests
#   bash tools/install-deps.sh windows    also cross-build for Windows and test under Wine
#   bash tools/install-deps.sh web        also build for the browser and test in Chromium
#   bash tools/install-deps.sh ci         also the checks CI runs besides the tests (format,
#                                         sanitizers, fuzzing, packaging)
#   bash tools/install-deps.sh all        everything above, as .ci/run asks
#   bash tools/install-deps.sh --list [SET...]   print the packages of those sets and stop
#
# Idempotent: when every package is already installed it installs nothing and says so.
set -euo pipefail

usage() {
  sed -n '2,12s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

# The first of several names that apt knows: Debian and Ubuntu name a few packages differently.
first_known() {
  local name
  for name in "$@"; do
    if apt-cache show "$name" >/dev/null 2>&1; then
      echo "$name"
      return
    fi
  done
  echo "$1"
}

linux_packages() {
  echo build-essential cmake pkg-config python3
  echo libgtest-dev libgmock-dev libbenchmark-dev
  echo libsdl2-dev libepoxy-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev libstb-dev
  echo zlib1g-dev libpng-dev libjpeg-dev
  echo fonts-nanum fonts-liberation2 libgl1-mesa-dri libegl-mesa0 xvfb openbox
}
ci_packages() {
  echo clang clang-format "$(first_known libclang-rt-dev libclang-rt-14-dev)"
  echo dpkg-dev desktop-file-utils
}
windows_packages() {
  echo mingw-w64 libz-mingw-w64-dev wine64 xdotool nsis
}
web_packages() {
  echo emscripten chromium python3-fonttools brotli
}

list_only=0
sets=()
for argument in "$@"; do
  case "$argument" in
    --list) list_only=1 ;;
    linux | windows | web | ci) sets+=("$argument") ;;
    all) sets+=(windows web ci) ;;
    -h | --help) usage ;;
    *)
      echo "install-deps: unknown set '$argument' (linux, windows, web, ci or all)" >&2
      usage
      ;;
  esac
done

# The Linux packages are always needed: the other builds test against the Linux one.
read -r -a packages <<<"$(linux_packages | tr '\n' ' ')"
needs_sources=0
for set in "${sets[@]+"${sets[@]}"}"; do
  case "$set" in
    windows) read -r -a more <<<"$(windows_packages | tr '\n' ' ')"; needs_sources=1 ;;
    web) read -r -a more <<<"$(web_packages | tr '\n' ' ')"; needs_sources=1 ;;
    ci) read -r -a more <<<"$(ci_packages | tr '\n' ' ')" ;;
    *) more=() ;;
  esac
  packages+=("${more[@]}")
done
# Once each, in the order given.
read -r -a packages <<<"$(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++' | tr '\n' ' ')"

if [ "$list_only" -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  as_root=(false)
fi

# The Windows and browser builds compile their libraries from Debian's own source packages, and
# apt-get source needs a deb-src entry: one in a file of its own, beside the deb entries.
needs_update=0
if [ "$needs_sources" -eq 1 ] &&
  ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ "${as_root[*]}" = false ]; then
    echo "install-deps: need root or sudo to add a deb-src entry for apt-get source" >&2
    exit 1
  fi
  deb822=$(grep -ls '^Types: deb$' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1 || true)
  if [ -n "$deb822" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "$deb822" |
      "${as_root[@]}" tee /etc/apt/sources.list.d/veerbird-deb-src.sources >/dev/null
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
  echo "install-deps: every package is already installed; nothing to install"
  exit 0
fi

if [ "${as_root[*]}" = false ]; then
  echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
