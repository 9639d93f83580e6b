#!/usr/bin/env bash
# The set-up script: a player's first command installs only what playing and the Linux tests
# need, every package name is one apt knows, and on a machine that has everything nothing is
# installed. Exit 77 (a skip) where apt is not there to ask.
set -uo pipefail
script=${1:?usage: install_deps_test.sh PATH/TO/install-deps.sh}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
  echo "SKIP: no apt on this machine"
  exit 77
fi

linux=$(bash "$script" --list) || fail "--list exited with $?"
[ -n "$linux" ] || fail "--list printed no package"
# Toolchains of the other builds and of CI's extra checks: none belongs in a player's set-up.
for pattern in '^mingw' '^wine' '^emscripten$' '^chromium' '^nsis$' '^clang' '^libclang' \
  '^xdotool$' '^brotli$'; do
  hits=$(grep -E "$pattern" <<<"$linux" | tr '\n' ' ')
  [ -z "$hits" ] || fail "the default set holds $hits"
done

# The other sets add to the Linux one and hold their toolchains.
for case in "windows:mingw-w64" "windows:wine64" "windows:nsis" "web:emscripten" \
  "web:chromium" "ci:clang-format" "all:mingw-w64" "all:emscripten" "all:clang-format"; do
  set=${case%%:*}
  package=${case#*:}
  listed=$(bash "$script" --list "$set")
  grep -qx "$package" <<<"$listed" || fail "set $set lacks $package"
  missing=$(comm -23 <(sort <<<"$linux") <(sort <<<"$listed") | tr '\n' ' ')
  [ -z "$missing" ] || fail "set $set lacks the Linux packages $missing"
done

# Every name resolves in apt (a dry run needs no root and installs nothing).
if ! output=$(apt-get -s -qq install $(bash "$script" --list all) 2>&1); then
  fail "apt-get -s refuses the package list: $(tail -n 3 <<<"$output")"
fi

out=$(bash "$script" nonsense 2>&1)
[ $? -eq 2 ] || fail "an unknown set did not exit with 2"
grep -q "unknown set 'nonsense'" <<<"$out" || fail "an unknown set is not named: $out"

# With the Linux set installed (as after the README's command), the script installs nothing.
absent=()
while read -r package; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ] ||
    absent+=("$package")
done <<<"$linux"
if [ "${#absent[@]}" -eq 0 ]; then
  out=$(bash "$script" 2>&1) || fail "the no-argument run failed: $out"
  grep -q "nothing to install" <<<"$out" || fail "the no-argument run did not say so: $out"
  if grep -q "installing\|deb-src" <<<"$out"; then fail "the no-argument run changed the machine: $out"; fi
else
  echo "note: not installed here, so the no-argument run is not tried: ${absent[*]}"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install-deps: every check passed"
